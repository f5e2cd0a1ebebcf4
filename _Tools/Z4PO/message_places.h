// Where a message of a PO file goes: the string of a class it names, by
// its msgctxt ("0044", "0044 after \"Maybe.\" #1", "0044#2", "0044:0085") or, without one, by its
// #: references (0044.txt:5); a text of a quote file; or nowhere, refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "po_file.h"

namespace z4po {

// How a message names its string.
enum class Lookup {
  kText,       // msgctxt "0044" or, as z4po wrote it before, "0044#2": the copy of the msgid
  kIdentity,   // msgctxt "0044 after \"Maybe.\" #1" or "0044 #2" (text_identity.h)
  kAddress,    // msgctxt "0044:0085", as z4po wrote it before: the address
  kReference,  // no msgctxt: the #: reference "0044.txt:5", the listing line
};

// A message of the PO file, with what names its string in a class.
struct Placed {
  const PoMessage* message;
  Lookup lookup;
  std::int32_t address = 0;  // kAddress
  std::size_t copy = 1;      // kText: which string with the msgid, from 1; kIdentity: the count
  std::size_t line = 0;      // kReference: the listing line, from 1
};

// The places of one message.
struct MessagePlaces {
  bool quote = false;                                      // a text of QUOTES.DAT or ECREDITS.DAT
  std::vector<std::pair<std::int32_t, Placed>> inClasses;  // by class number
  std::string refusal;  // why it goes nowhere, as import prints it
};

// The places of `message`, read from the PO file `poName`; the Placed
// point to `message`.
MessagePlaces placesOf(const PoMessage& message, std::string_view poName);

// The same into `places`, whose room is kept: a pass over a file takes no
// allocation per message.
void placesInto(const PoMessage& message, std::string_view poName, MessagePlaces& places);

}  // namespace z4po
