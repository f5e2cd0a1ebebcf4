#include "opcode_forms.h"

#include <array>
#include <string>

namespace z4test {

namespace {

// The plain opcodes by their number of operand bytes, as the format lists
// them.
const char* const kNoOperands =
    "08 12 14 15 16 17 1C 1E 20 22 24 26 28 29 2A 2C 2D 2E 2F 30 32 34 36 39 3A 3B 3C 3D 50 53 59 "
    "5D 5E 5F 60 61 6B 6D 73 77 78 79";
const char* const kPlainByOperands[] = {
    kNoOperands,
    "00 01 02 0A 19 1A 1B 3E 3F 40 41 43 4B 4C 4D 62 63 64 65 66 67 69 6E 6F 74",
    "03 0B 0E 38 42 44 45 54 6C",
    "09 0F 4E 4F 70",
    "0C 76",
};

struct EntryForm {
  std::uint8_t opcode;
  OpcodeForm form;
};

// The eight entry-making instructions: the byte order of their operands.
constexpr EntryForm kEntries[] = {
    {0x5A, {FormKind::kEntry, 2, 1, -1, -1, -1, -1}},  // routine start: one byte
    {0x0D, {FormKind::kEntry, 4, 2, -1, -1, -1, -1}},  // string: length, text, terminator
    {0x52, {FormKind::kEntry, 3, 3, -1, -1, -1, 1}},   // jump: offset
    {0x51, {FormKind::kEntry, 3, 4, -1, -1, -1, 1}},   // jump: offset
    {0x11, {FormKind::kEntry, 5, 5, 1, 3, -1, -1}},    // call: class, routine
    {0x57, {FormKind::kEntry, 7, 6, 3, 5, -1, -1}},    // spawn: two bytes, class, routine
    {0x58, {FormKind::kEntry, 9, 7, 1, 3, 5, -1}},     // spawn: class, routine, span, two bytes
    {0x75, {FormKind::kEntry, 5, 10, -1, -1, -1, 3}},  // jump: two bytes, offset
};

std::array<OpcodeForm, 256> buildForms() {
  std::array<OpcodeForm, 256> forms{};
  for (int operands = 0; operands < 5; ++operands) {
    const std::string list = kPlainByOperands[operands];
    for (std::size_t at = 0; at < list.size(); at += 3) {
      const auto opcode = static_cast<std::uint8_t>(std::stoi(list.substr(at, 2), nullptr, 16));
      forms[opcode].kind = FormKind::kPlain;
      forms[opcode].length = 1 + operands;
    }
  }
  for (const EntryForm& entry : kEntries) forms[entry.opcode] = entry.form;
  return forms;
}

const std::array<OpcodeForm, 256>& forms() {
  static const std::array<OpcodeForm, 256> kForms = buildForms();
  return kForms;
}

std::uint32_t byteAt(std::string_view bytes, std::size_t at) {
  return at < bytes.size() ? static_cast<std::uint8_t>(bytes[at]) : 0u;
}

}  // namespace

const OpcodeForm& formOf(std::uint8_t opcode) { return forms()[opcode]; }

const OpcodeForm* formOfEntryType(int type) {
  if (type == 8 || type == 9) type = 3;
  for (const EntryForm& entry : kEntries) {
    if (entry.form.entryType == type) return &entry.form;
  }
  return nullptr;
}

std::int64_t lengthAt(std::string_view bytes, std::size_t pos) {
  const auto opcode = static_cast<std::uint8_t>(bytes[pos]);
  const std::int64_t length = formOf(opcode).length;
  if (opcode != kStringOp) return length;
  return length + (byteAt(bytes, pos + 1) | byteAt(bytes, pos + 2) << 8);
}

std::optional<std::int64_t> jumpLanding(std::uint8_t opcode, std::int64_t address,
                                        std::uint32_t offset) {
  if (opcode == 0x75) return address + offset;
  if (opcode != 0x51 && opcode != 0x52) return std::nullopt;
  const std::int64_t reach = offset < 0x8000 ? offset : std::int64_t{offset} - 0x10000;
  return address + 3 + reach;
}

const std::vector<std::uint8_t>& plainOpcodes() {
  static const std::vector<std::uint8_t> kPlain = [] {
    std::vector<std::uint8_t> list;
    for (int opcode = 0; opcode < 256; ++opcode) {
      if (forms()[static_cast<std::size_t>(opcode)].kind == FormKind::kPlain) {
        list.push_back(static_cast<std::uint8_t>(opcode));
      }
    }
    return list;
  }();
  return kPlain;
}

}  // namespace z4test
