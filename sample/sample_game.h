// The bundled sample game: a small synthetic game folder made from readable
// instruction lists, so that every tool can be shown and tested on data that
// looks like the game's without holding any of it.
#pragma once

#include <map>
#include <string>

namespace z4sample {

// File name to bytes: the class files, index.txt, table.txt and the two
// quote files.
std::map<std::string, std::string> sampleGame();

}  // namespace z4sample
