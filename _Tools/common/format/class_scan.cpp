#include "format/class_scan.h"

#include <algorithm>
#include <array>

#include "format/class_layout.h"
#include "support/numbers.h"

namespace z4 {

namespace {

// "[AAAA] of NAME", for the messages.
std::string at(std::int64_t address, std::string_view className) {
  std::string where = "[";
  appendHex(where, address);
  where.append("] of ").append(className);
  return where;
}

// Fills the fields of an entry-making instruction other than the string.
void decodeOperands(std::string_view data, std::size_t pos, const EntryEncoding& encoding,
                    ListingEntry& entry) {
  auto operand = [&](int where) {
    return static_cast<std::int32_t>(readU16(data, pos + static_cast<std::size_t>(where)));
  };
  if (encoding.classAt >= 0) entry.classNumber = operand(encoding.classAt);
  if (encoding.routineAt >= 0) entry.routine = operand(encoding.routineAt);
  if (encoding.spanAt >= 0) entry.span = operand(encoding.spanAt);
  if (encoding.offsetAt >= 0) entry.offset = operand(encoding.offsetAt);
  if (encoding.entryType == kRoutineStart) entry.routine = entry.address;
}

// The text of the string instruction at `pos` that a listing carries: its
// bytes before the first zero. Bytes missing at the end of the file count
// as zero bytes.
std::string_view carriedText(std::string_view data, std::size_t pos, std::size_t statedLength) {
  const std::size_t textStart = std::min(pos + kStringTextAt, data.size());
  const std::string_view stored = data.substr(textStart, statedLength);
  return stored.substr(0, stored.find('\0'));
}

// The first reason a class cannot be listed is the one it is refused for.
void refuseOnce(Outcome<ScannedClass>& result, const std::string& message) {
  if (result.refusal.empty()) result.refusal = message;
}

// The string instruction at `pos`, of `encoding`: its stated length and the
// text it carries into `entry`, with a warning for a zero byte before the
// text's end and a refusal for a text no listing line can carry. The
// stated length, which the instruction takes beyond its fixed bytes.
std::size_t scanString(std::string_view data, std::size_t pos, const EntryEncoding& encoding,
                       std::string_view className, ListingEntry& entry,
                       Outcome<ScannedClass>& result) {
  const std::int64_t address = static_cast<std::int64_t>(pos) - kAddressBase;
  const std::size_t statedLength = readU16(data, pos + 1);
  entry.length = static_cast<std::int32_t>(statedLength);
  const std::size_t length = static_cast<std::size_t>(encoding.fixedLength) + statedLength;
  const std::string_view text = carriedText(data, pos, statedLength);
  entry.text = std::string(text);  // made at its size at once: cheaper than assign
  if (text.size() < statedLength && pos + length <= data.size()) {
    result.messages += "Warning: string at " + at(address, className) +
                       " holds a zero byte before its end; the rebuilt class will lose "
                       "the text after it.\n";
  }
  if (!listingLineCanCarry(text)) {
    refuseOnce(result, "Error: string at " + at(address, className) +
                           " holds a line feed, which a listing line cannot carry; no listing "
                           "written.\n");
  }
  if (text.size() > kMaxTextLength) {
    refuseOnce(result, "Error: string at " + at(address, className) + " is longer than " +
                           std::to_string(kMaxTextLength) + " characters; no listing written.\n");
  }
  return statedLength;
}

}  // namespace

std::vector<ScannedString> scanStrings(std::string_view data) {
  std::vector<ScannedString> strings;
  const std::array<std::uint8_t, 256>& lengths = fixedInstructionLengths();
  std::size_t pos = kHeaderSize;
  while (pos < data.size()) {
    const auto opcode = static_cast<std::uint8_t>(data[pos]);
    if (lengths[opcode] != 0) {
      pos += lengths[opcode];
      continue;
    }
    const std::size_t statedLength = readU16(data, pos + 1);
    strings.push_back({static_cast<std::int32_t>(pos) - kAddressBase,
                       static_cast<std::int32_t>(statedLength),
                       carriedText(data, pos, statedLength)});
    pos += instructionLength(data, pos);
  }
  return strings;
}

Outcome<ScannedClass> scanClass(std::string_view data, std::string_view className) {
  Outcome<ScannedClass> result;
  EntryTable& entries = result.emplace().entries;
  result.value().classSize = static_cast<std::int32_t>(data.size());
  // A guess from the classes of the game (an entry every few instructions),
  // so that the table rarely grows: the cost stays in proportion to the bytes.
  entries.reserve((data.size() - std::min(data.size(), kHeaderSize)) / 16 + 1);
  const std::array<std::uint8_t, 256>& plain = plainInstructionLengths();
  std::size_t pos = kHeaderSize;
  while (pos < data.size()) {
    const auto opcode = static_cast<std::uint8_t>(data[pos]);
    if (plain[opcode] != 0 && pos + plain[opcode] <= data.size()) {
      pos += plain[opcode];
      continue;
    }
    const std::int64_t address = static_cast<std::int64_t>(pos) - kAddressBase;
    const OpcodeInfo& info = opcodeInfo(opcode);
    std::size_t length = 1;
    if (info.kind == OpcodeKind::kUnrecognised) {
      result.messages += "Function NOT FOUND: 0x" + hex(opcode, 2) + "\n";
    } else if (info.kind == OpcodeKind::kPlain) {
      length += static_cast<std::size_t>(info.operandBytes);
    } else {
      ListingEntry& entry = entries.emplace_back();
      entry.type = info.entry.entryType;
      entry.address = static_cast<std::int32_t>(address);
      length = static_cast<std::size_t>(info.entry.fixedLength);
      if (entry.type == kString) {
        length += scanString(data, pos, info.entry, className, entry, result);
      } else {
        decodeOperands(data, pos, info.entry, entry);
      }
    }
    if (pos + length > data.size()) {
      result.messages += "Warning: instruction at " + at(address, className) +
                         " is cut short by the end of the file; its missing bytes count as "
                         "zero.\n";
    }
    pos += length;
  }
  if (entries.size() > kMaxEntries) {
    refuseOnce(result, "Error: " + std::string(className) + " makes more than " +
                           std::to_string(kMaxEntries) + " entries; no listing written.\n");
  }
  return result;
}

}  // namespace z4
