// The PO reader and the text codec on any input: a message read from any
// file either encodes into the game's bytes or is refused, and whatever
// encodes decodes to a text that encodes to the same bytes again; a message
// z4po writes reads back to the same strings.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "charmap.h"
#include "po_file.h"
#include "text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const z4po::CharMap map =
      z4po::parseCharMap("E9=\xC3\xA9\n80=\xE2\x82\xAC\n7B={\n", "charmap.txt").map;
  const z4po::PoRead read = z4po::parsePo(input, "fuzz.po");
  if (!read.ok) return 0;
  for (const z4po::PoMessage& message : read.messages) {
    const z4po::Encoded encoded = z4po::encodeText(message.str, map);
    if (!encoded.ok) continue;
    if (encoded.bytes.find('\n') != std::string::npos) std::abort();
    const z4po::Encoded again = z4po::encodeText(z4po::decodeText(encoded.bytes, map), map);
    if (!again.ok || again.bytes != encoded.bytes) std::abort();
    const std::string written = "msgctxt " + z4po::quotePo(message.context) + "\nmsgid " +
                                z4po::quotePo(message.id) + "\nmsgstr " +
                                z4po::quotePo(message.str) + "\n";
    const z4po::PoRead back = z4po::parsePo(written, "back.po");
    if (!back.ok || back.messages.size() != 1 || back.messages[0].id != message.id ||
        back.messages[0].str != message.str || back.messages[0].context != message.context) {
      std::abort();
    }
  }
  return 0;
}
