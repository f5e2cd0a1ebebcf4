// The patch tool z4patch: the translator's changed game files as one patch
// file (patch_file.h), and a player's game folder patched from it, all
// files or none, and given back.
//
//   z4patch make [-o NAME.z4p] [--title TEXT]   in the translator's folder
//   z4patch apply NAME.z4p                      in a player's folder
//   z4patch revert NAME.z4p
//   z4patch info NAME.z4p
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace z4patch {

// The patch of the current folder's changed files, written to `output`
// once the game as shipped is proven and the patch, applied in memory to
// the originals, gives those files byte for byte.
int makePatch(const std::string& output, const std::string& title, std::ostream& out);

// Every file of the patch replaced in the current folder, the originals
// kept in its folder z4patch-originals-ID (ID: the first 12 digits of the
// patch's checksum); refused, writing nothing, when any original is not
// the one the patch was made for.
int applyPatch(const std::string& patchName, std::ostream& out);

// The originals given back over the patched files, a file changed since
// the patch was applied kept and named.
int revertPatch(const std::string& patchName, std::ostream& out);

int showPatch(const std::string& patchName, std::ostream& out);

void printUsage(std::ostream& out);

// The whole program: the arguments after the command name.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out);

}  // namespace z4patch
