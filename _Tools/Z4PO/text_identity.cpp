#include "text_identity.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace z4po {

namespace {

constexpr std::string_view kAfter = " after \"";
constexpr std::string_view kCount = " #";

}  // namespace

std::size_t decimalCount(std::string_view digits) {
  if (digits.empty() || digits.size() > 6 || digits[0] == '0') return 0;
  std::size_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  return value;
}

std::vector<TextIdentity> identitiesOf(const std::vector<std::string_view>& texts) {
  // Each text's count is looked up once: the second pass reads it through
  // a pointer (the map's values stay in place), which took 4% off z4po
  // export's instructions (callgrind).
  std::unordered_map<std::string_view, std::size_t> times;
  times.reserve(texts.size());
  std::vector<const std::size_t*> timesOf(texts.size(), nullptr);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].empty()) continue;
    std::size_t& count = times[texts[i]];
    ++count;
    timesOf[i] = &count;
  }
  std::vector<TextIdentity> identities(texts.size());
  // Each repeated text's copies since the anchor it last had.
  std::unordered_map<std::string_view, std::pair<std::optional<std::size_t>, std::size_t>> since;
  std::optional<std::size_t> anchor;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].empty()) continue;
    if (*timesOf[i] == 1) {
      anchor = i;
      continue;
    }
    auto& [seenAfter, copies] = since[texts[i]];
    if (seenAfter != anchor) copies = 0;
    seenAfter = anchor;
    identities[i] = {true, anchor, ++copies};
  }
  return identities;
}

void appendIdentity(std::string& context, const TextIdentity& identity, std::string_view anchor) {
  if (!identity.repeated) return;
  if (identity.anchor) {
    context += kAfter;
    context += anchor;
    context += '"';
  }
  context += kCount;
  context += std::to_string(identity.count);
}

std::optional<IdentityTail> parseIdentity(std::string_view tail) {
  // The count ends the tail, so an anchor may hold any character.
  const std::size_t hash = tail.rfind(kCount);
  if (hash == std::string_view::npos) return std::nullopt;
  IdentityTail read;
  read.count = decimalCount(tail.substr(hash + kCount.size()));
  if (read.count == 0) return std::nullopt;
  if (hash == 0) return read;
  if (tail.substr(0, kAfter.size()) != kAfter || hash < kAfter.size() + 1 ||
      tail[hash - 1] != '"') {
    return std::nullopt;
  }
  read.anchor = tail.substr(kAfter.size(), hash - 1 - kAfter.size());
  return read;
}

TextIndex::TextIndex(const std::vector<std::string_view>& texts) : texts_(texts) {
  byBytes_.reserve(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!texts[i].empty()) byBytes_.push_back(i);
  }
  std::sort(byBytes_.begin(), byBytes_.end(), [&](std::size_t a, std::size_t b) {
    return std::make_tuple(texts_[a].size(), texts_[a], a) <
           std::make_tuple(texts_[b].size(), texts_[b], b);
  });
}

std::span<const std::size_t> TextIndex::withBytes(std::string_view bytes) const {
  // By size first: most comparisons then take no look at the bytes.
  const auto before = [](std::string_view a, std::string_view b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  };
  const auto from = std::lower_bound(
      byBytes_.begin(), byBytes_.end(), bytes,
      [&](std::size_t i, std::string_view text) { return before(texts_[i], text); });
  const auto to = std::upper_bound(
      from, byBytes_.end(), bytes,
      [&](std::string_view text, std::size_t i) { return before(text, texts_[i]); });
  return {from, to};
}

std::optional<std::size_t> TextIndex::withIdentity(std::optional<std::string_view> anchor,
                                                   std::size_t count,
                                                   std::string_view bytes) const {
  // A text that comes once has no identity.
  const std::span<const std::size_t> copies = withBytes(bytes);
  if (copies.size() < 2) return std::nullopt;
  if (identities_.empty()) identities_ = identitiesOf(texts_);
  // An anchor comes once in the texts, so at most one copy matches.
  for (const std::size_t i : copies) {
    const TextIdentity& identity = identities_[i];
    if (identity.count != count || identity.anchor.has_value() != anchor.has_value()) continue;
    if (!anchor || texts_[*identity.anchor] == *anchor) return i;
  }
  return std::nullopt;
}

}  // namespace z4po
