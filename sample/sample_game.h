// The bundled sample game: a small synthetic game folder made from readable
// instruction lists, so that every tool can be shown and tested on data that
// looks like the game's without holding any of it.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace z4sample {

// File name to bytes: the class files, index.txt, table.txt and the two
// quote files.
std::map<std::string, std::string> sampleGame();

// The scripted edit of a listing, as a translator would make it: of its
// strings that are not empty, the first, third, ... grow (with a character
// table.txt turns into a letter of the game), the others are cut to half.
std::string editListing(std::string_view listing);

}  // namespace z4sample
