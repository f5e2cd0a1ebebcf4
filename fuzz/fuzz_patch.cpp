// z4patch's deltas and patch files on any bytes. The input, cut at its
// first byte's share of the rest, is an original and a new file: the delta
// between them decodes to the new file exactly, and the patch of the pair
// reads back and applies. The input is also read whole as a delta against
// that original and as a patch file: hostile bytes are refused, never read
// past nor grown past the size they claim.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "patch_file.h"
#include "vcdiff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.empty()) return 0;
  const std::size_t cut = 1 + (bytes.size() - 1) * data[0] / 255;
  const std::string_view original = bytes.substr(1, cut - 1);
  const std::string_view result = bytes.substr(cut);
  const std::string delta = z4patch::encodeDelta(original, result);
  const z4::Outcome<std::string> decoded = z4patch::decodeDelta(delta, original, result.size());
  if (!decoded.ok() || decoded.value() != result) std::abort();
  const z4::Outcome<z4patch::Patch> patch = z4patch::readPatch(
      z4patch::patchBytes("t", {z4patch::changeOf("0044.cls", original, result)}));
  if (!patch.ok() || z4patch::applyChange(patch.value().files[0], original).value() != result) {
    std::abort();
  }
  const z4::Outcome<std::string> hostile = z4patch::decodeDelta(bytes, original, 4096);
  // Even a refused delta has made no more than the bound allows.
  if (hostile.valueEvenIfRefused().size() > 4096) std::abort();
  const z4::Outcome<z4patch::Patch> read = z4patch::readPatch(bytes);
  if (read.ok() && read.value().files.size() > bytes.size()) std::abort();
  return 0;
}
