// The PO reader and the text codec. The fuzzer's bytes describe a PO file
// (po_oracle.h), written and judged apart from z4po: the reader must give
// exactly its header and messages (contexts, ids and strings with their
// backslashes, references, fuzzy flags) or refuse it where a comment cuts a
// msgstr from its continuation, and each msgstr must encode as the
// charmap's definition says, into the same bytes or refused alike. The same
// bytes as the game's bytes must decode as the definition says.
//
// The bytes are also read as a PO file themselves: one the reader takes,
// written again by z4po's writer, reads back to the same header and
// messages, and every msgstr encodes as the definition says.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "format/charmap.h"
#include "po_file.h"
#include "po_oracle.h"
#include "text_codec.h"

namespace {

bool sameMessage(const z4po::PoMessage& a, const z4po::PoMessage& b) {
  return a.context == b.context && a.hasContext == b.hasContext && a.id == b.id && a.str == b.str &&
         a.fuzzy == b.fuzzy && a.plural == b.plural;
}

// The codec on a msgstr against the definition.
void checkEncoding(std::string_view text, const z4po::CharMap& map) {
  const auto encoded = z4po::encodeText(text, map);
  const auto expected = z4fuzz::encodedByTheMap(text);
  if (encoded.ok() != expected.has_value() || (expected && encoded.value() != *expected)) {
    std::abort();
  }
  if (expected && z4po::decodeText(*expected, map) != z4fuzz::decodedByTheMap(*expected)) {
    std::abort();
  }
}

// The bytes as a PO file, written again by z4po's writer.
void checkRewritten(std::string_view input, const z4po::CharMap& map) {
  const auto read = z4po::parsePo(input, "fuzz.po");
  if (!read.ok()) return;
  z4po::PoMessage header;
  header.str = read.value().header;
  std::string written;
  z4po::appendPoMessage(written, header);
  for (const z4po::PoMessage& message : read.value().messages) {
    written += '\n';
    z4po::appendPoMessage(written, message);
  }
  const auto back = z4po::parsePo(written, "back.po");
  if (!back.ok() || back.value().header != read.value().header ||
      back.value().messages.size() != read.value().messages.size()) {
    std::abort();
  }
  for (std::size_t i = 0; i < read.value().messages.size(); ++i) {
    if (!sameMessage(back.value().messages[i], read.value().messages[i])) std::abort();
  }
  for (const z4po::PoMessage& message : read.value().messages) checkEncoding(message.str, map);
}

// The PO file the bytes describe, read by z4po.
void checkFixture(const std::uint8_t* data, std::size_t size, const z4po::CharMap& map) {
  z4fuzz::FuzzBytes in(data, size);
  const z4fuzz::PoFixture po = z4fuzz::fuzzPoFile(in);
  const auto read = z4po::parsePo(po.file, "fuzz.po");
  if (read.ok() == po.refused) std::abort();
  if (po.refused) return;
  if (read.value().header != po.header || read.value().messages.size() != po.messages.size()) {
    std::abort();
  }
  for (std::size_t i = 0; i < po.messages.size(); ++i) {
    const z4po::PoMessage& got = read.value().messages[i];
    const z4fuzz::PoFixtureMessage& want = po.messages[i];
    if (got.hasContext != want.hasContext || got.context != want.context || got.id != want.id ||
        got.str != want.str || got.references != want.references || got.fuzzy != want.fuzzy ||
        got.plural) {
      std::abort();
    }
    checkEncoding(want.str, map);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const z4po::CharMap map = [] {
    const auto parsed = z4po::parseCharMap(z4fuzz::kFuzzCharMap, "charmap.txt");
    if (!parsed.ok()) std::abort();
    return parsed.value();
  }();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  checkRewritten(input, map);
  checkFixture(data, size, map);
  if (z4po::decodeText(input, map) != z4fuzz::decodedByTheMap(input)) std::abort();
  return 0;
}
