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
      z4po::parseCharMap("E9=\xC3\xA9\n80=\xE2\x82\xAC\n7B={\n", "charmap.txt").value;
  const auto read = z4po::parsePo(input, "fuzz.po");
  if (!read.ok()) return 0;
  for (const z4po::PoMessage& message : read.value.messages) {
    const auto encoded = z4po::encodeText(message.str, map);
    if (!encoded.ok()) continue;
    if (encoded.value.find('\n') != std::string::npos) std::abort();
    const auto again = z4po::encodeText(z4po::decodeText(encoded.value, map), map);
    if (!again.ok() || again.value != encoded.value) std::abort();
    const std::string written = "msgctxt " + z4po::quotePo(message.context) + "\nmsgid " +
                                z4po::quotePo(message.id) + "\nmsgstr " +
                                z4po::quotePo(message.str) + "\n";
    const auto back = z4po::parsePo(written, "back.po");
    if (!back.ok() || back.value.messages.size() != 1 || back.value.messages[0].id != message.id ||
        back.value.messages[0].str != message.str ||
        back.value.messages[0].context != message.context) {
      std::abort();
    }
  }
  return 0;
}
