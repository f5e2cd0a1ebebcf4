// The index walk on any index.txt: no class name keeps a line end or ends
// in CR (a CR before a line end belongs to it in every file), and a class
// is taken once however often it is listed.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "index_file.h"
#include "names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view index(reinterpret_cast<const char*>(data), size);
  std::set<std::string> taken;
  for (const auto& name : z4::indexClassNames(index)) {
    if (name.name.find('\n') != std::string::npos ||
        (!name.name.empty() && name.name.back() == '\r')) {
      std::abort();
    }
    if (name.hasFolderPart || name.repeated) continue;
    const auto number = z4::classNumberOfClassName(name.name);
    if (number && !taken.insert(std::to_string(*number)).second) std::abort();
  }
  return 0;
}
