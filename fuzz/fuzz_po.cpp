// The PO reader, the PO writer and the text codec on any input. A file the
// reader takes, written again by z4po's writer (the header and every
// message), reads back to the same header and the same messages; a message
// either encodes into the game's bytes or is refused, and whatever encodes
// decodes to a text that encodes to the same bytes again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "charmap.h"
#include "po_file.h"
#include "text_codec.h"

namespace {

bool sameMessage(const z4po::PoMessage& a, const z4po::PoMessage& b) {
  return a.context == b.context && a.hasContext == b.hasContext && a.id == b.id && a.str == b.str &&
         a.fuzzy == b.fuzzy && a.plural == b.plural;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const z4po::CharMap map =
      z4po::parseCharMap("E9=\xC3\xA9\n80=\xE2\x82\xAC\n7B={\n", "charmap.txt").value;
  const auto read = z4po::parsePo(input, "fuzz.po");
  if (!read.ok()) return 0;
  z4po::PoMessage header;
  header.str = read.value.header;
  std::string written;
  z4po::appendPoMessage(written, header);
  for (const z4po::PoMessage& message : read.value.messages) {
    written += '\n';
    z4po::appendPoMessage(written, message);
  }
  const auto back = z4po::parsePo(written, "back.po");
  if (!back.ok() || back.value.header != read.value.header ||
      back.value.messages.size() != read.value.messages.size()) {
    std::abort();
  }
  for (std::size_t i = 0; i < read.value.messages.size(); ++i) {
    if (!sameMessage(back.value.messages[i], read.value.messages[i])) std::abort();
  }
  for (const z4po::PoMessage& message : read.value.messages) {
    const auto encoded = z4po::encodeText(message.str, map);
    if (!encoded.ok()) continue;
    if (encoded.value.find('\n') != std::string::npos) std::abort();
    const auto again = z4po::encodeText(z4po::decodeText(encoded.value, map), map);
    if (!again.ok() || again.value != encoded.value) std::abort();
  }
  return 0;
}
