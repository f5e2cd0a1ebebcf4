#include "names.h"

namespace z4 {

std::size_t fileNamePartStart(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? 0 : slash + 1;
}

std::size_t findInFileNamePart(std::string_view name, std::string_view piece) {
  return name.find(piece, fileNamePartStart(name));
}

bool hasFolderOrDrivePart(std::string_view name) {
  return name.find_first_of("/\\:") != std::string_view::npos;
}

std::string nameWithoutPieceMessage(std::string_view kind, std::string_view name,
                                    std::string_view piece) {
  return "Error: " + std::string(kind) + " name " + std::string(name) + " has no " +
         std::string(piece) + " in it; nothing written.\n";
}

}  // namespace z4
