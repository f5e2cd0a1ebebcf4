#include "message_places.h"

#include <algorithm>
#include <optional>

#include "format/shown_text.h"
#include "quote_texts.h"
#include "support/names.h"
#include "support/numbers.h"
#include "text_identity.h"

namespace z4po {

namespace {

bool allHex(std::string_view digits) {
  return std::all_of(digits.begin(), digits.end(),
                     [](char c) { return z4::hexDigitValue(c) >= 0; });
}

// The class of a context, and how it names the string: "0044", a repeated
// text's identity, "0044#2" (never "#1": the first copy has no number) or
// "0044:0085".
std::optional<std::pair<std::int32_t, Placed>> parseContext(std::string_view context,
                                                            const PoMessage& message) {
  if (context.size() < 4 || !allHex(context.substr(0, 4))) return std::nullopt;
  const std::int32_t number = z4::parseNumber(context.substr(0, 4), 16);
  Placed placed{&message, Lookup::kText};
  if (context.size() == 4) return std::make_pair(number, placed);
  if (context[4] == ' ') {
    const std::optional<IdentityTail> tail = parseIdentity(context.substr(4));
    if (!tail) return std::nullopt;
    placed.lookup = Lookup::kIdentity;
    placed.copy = tail->count;
    return std::make_pair(number, placed);
  }
  if (context[4] == '#') {
    placed.copy = decimalCount(context.substr(5));
    if (placed.copy < 2) return std::nullopt;
    return std::make_pair(number, placed);
  }
  if (context.size() != 9 || context[4] != ':' || !allHex(context.substr(5))) return std::nullopt;
  placed.lookup = Lookup::kAddress;
  placed.address = z4::parseNumber(context.substr(5), 16);
  return std::make_pair(number, placed);
}

// The class and listing line of a reference "0044.txt:5".
std::optional<std::pair<std::int32_t, std::size_t>> parseReference(std::string_view reference) {
  if (reference.size() < 10 || !allHex(reference.substr(0, 4)) ||
      z4::lowerCase(reference.substr(4, 5)) != ".txt:") {
    return std::nullopt;
  }
  const std::size_t line = decimalCount(reference.substr(9));
  if (line == 0) return std::nullopt;
  return std::make_pair(z4::parseNumber(reference.substr(0, 4), 16), line);
}

// Whether a context only repeats the message's one reference:
// translate-toolkit's csv2po and xliff2po, which drop the msgctxt, give a
// msgid that comes more than once its reference for context ("0044.txt:5",
// or twice over).
bool echoesReference(std::string_view context, std::string_view references) {
  if (references.empty() || references.find(' ') != std::string_view::npos) return false;
  if (context.empty() || context.size() % references.size() != 0) return false;
  for (std::size_t at = 0; at < context.size(); at += references.size()) {
    if (context.substr(at, references.size()) != references) return false;
  }
  return true;
}

}  // namespace

MessagePlaces placesOf(const PoMessage& message, std::string_view poName) {
  MessagePlaces places;
  placesInto(message, poName, places);
  return places;
}

void placesInto(const PoMessage& message, std::string_view poName, MessagePlaces& places) {
  places.quote = false;
  places.inClasses.clear();
  places.refusal.clear();
  if (message.hasContext && isQuoteContext(message.context)) {
    places.quote = true;
    return;
  }
  // Where the message is, for its refusal: made only for one.
  const auto at = [&] { return poPlace(poName, message.line, "error") + messageName(message); };
  if (message.plural) {
    places.refusal = at() +
                     ": a plural message (msgid_plural), which no string of a class has; the "
                     "message is not z4po's.\n";
    return;
  }
  if (message.hasContext && !echoesReference(message.context, message.references)) {
    const auto context = parseContext(message.context, message);
    if (!context) {
      places.refusal = at() +
                       ": no class (NNNN, NNNN after \"TEXT\" #N, NNNN #N, NNNN#N, or NNNN:AAAA "
                       "with the address) of a string; the "
                       "message is not z4po's.\n";
      return;
    }
    places.inClasses.push_back(*context);
    return;
  }
  // No msgctxt: the texts of a quote file, or the listing lines, that the
  // #: references name.
  const std::vector<std::string_view> named = referencesOf(message);
  if (!named.empty() && std::all_of(named.begin(), named.end(), [](std::string_view reference) {
        return quoteReferenceOf(reference).has_value();
      })) {
    places.quote = true;
    return;
  }
  for (const std::string_view reference : named) {
    const auto read = parseReference(reference);
    if (!read) {
      places.inClasses.clear();
      break;
    }
    Placed placed{&message, Lookup::kReference};
    placed.line = read->second;
    places.inClasses.emplace_back(read->first, placed);
  }
  if (places.inClasses.empty()) {
    places.refusal = at() +
                     ": no msgctxt, and no #: reference (NNNN.txt:LINE) of a listing line to find "
                     "the string by; the message is not z4po's.\n";
  }
}

}  // namespace z4po
