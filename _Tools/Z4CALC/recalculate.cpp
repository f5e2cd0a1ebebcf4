#include "recalculate.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "address_search.h"
#include "format/class_layout.h"
#include "span_window.h"
#include "support/numbers.h"

namespace z4calc {

namespace {

std::int32_t toField(std::int64_t value) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value < lo ? lo : (value > hi ? hi : value));
}

class Recalculation {
 public:
  Recalculation(z4::EntryTable& entries, std::int32_t classNumber)
      : entries_(entries), classNumber_(classNumber), growthBefore_(entries.size() + 1, 0) {
    signedKeys_.reserve(entries.size());
    bool anyNegative = false;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const z4::ListingEntry& e = entries[k];
      growthBefore_[k + 1] = growthBefore_[k] + z4::growthOf(e);
      signedKeys_.push_back(e.address);
      anyNegative = anyNegative || e.address < 0;
    }
    signed_.emplace(signedKeys_);
    // Addresses compared unsigned are the same keys, in the same order,
    // unless one is negative (which only a table made in memory holds).
    if (anyNegative) {
      unsignedKeys_.reserve(entries.size());
      for (const z4::ListingEntry& e : entries) {
        unsignedKeys_.push_back(static_cast<std::uint32_t>(e.address));
      }
      unsigned_.emplace(unsignedKeys_);
    }
  }

  // The four phases in two walks. Jump offsets, routine values and the
  // spans of spawns into this class depend only on the entries as read and
  // the growths, so one walk makes them all; a span is measured from the
  // routine the spawn names in the original class, so it is made before the
  // second walk moves the operands of the calls into this class, which needs
  // every routine's new value.
  void run() {
    // The first moved routine start in table order for each old address.
    std::vector<std::pair<std::int32_t, std::int32_t>> moved;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      z4::ListingEntry& e = entries_[i];
      if (e.type == z4::kRoutineStart) {
        e.routine = toField(e.routine + growth(0, i));
        if (e.routine != e.address) moved.emplace_back(e.address, e.routine);
      } else if (e.type == z4::kSpawn58) {
        if (e.classNumber == classNumber_) span(e);
      } else {
        jumpOffset(i, e);
      }
    }
    callsIntoThisClass(std::move(moved));
  }

 private:
  // Growth of the strings among entries [from, to).
  std::int64_t growth(std::size_t from, std::size_t to) const {
    return to > from ? growthBefore_[to] - growthBefore_[from] : 0;
  }

  // The offset of entry i when it is a jump.
  void jumpOffset(std::size_t i, z4::ListingEntry& e) const {
    const std::int64_t address = e.address;
    const std::int64_t offset = e.offset;
    const bool forwardKind = z4::isTwoWayJumpEntry(e.type);
    if ((forwardKind && offset <= z4::kLastForwardJumpOffset) || e.type == z4::kJump75) {
      // Forward from the next entry while below the bound.
      const std::size_t end = signed_->firstAtLeast(i + 1, address + offset);
      e.offset = toField(offset + growth(i + 1, end));
    } else if (forwardKind) {
      // Backward from the previous entry while above the bound.
      const std::int64_t bound = address + offset - z4::kRecalcBackwardBase;
      const std::ptrdiff_t stop = signed_->lastAtMost(static_cast<std::ptrdiff_t>(i) - 1, bound);
      e.offset = toField(offset - growth(static_cast<std::size_t>(stop + 1), i));
    } else if (z4::isOutOfRangeJumpEntry(e.type)) {
      const std::int64_t before = growth(0, signed_->firstAtLeast(0, address));
      const auto bound = static_cast<std::int32_t>(offset <= z4::kOutOfRangeLastForwardOffset
                                                       ? address + offset - z4::kOutOfRangeBase
                                                       : address + offset);
      // Compared unsigned: a negative bound lies above every address.
      const AddressSearch& byUnsigned = unsigned_ ? *unsigned_ : *signed_;
      const std::int64_t reach =
          growth(0, byUnsigned.firstAtLeast(0, static_cast<std::uint32_t>(bound)));
      e.offset = toField(offset - before + reach);
    }
  }

  // The span of a spawn into this class: the growth of the strings whose
  // original address lies in [routine, routine + span). A spawn into another
  // class is measured over that class's listing in the external step.
  void span(z4::ListingEntry& e) const {
    const SpanWindow window = spanWindow(e.routine, e.span);
    const std::size_t first = signed_->firstAtLeast(0, window.from);
    if (first == entries_.size()) return;
    const std::size_t end = signed_->firstAtLeast(first, window.to);
    e.span = toField(e.span + growth(first, end));
  }

  // `moved`: the old and new address of each moved routine start, in table
  // order. A stable sort by address keeps table order within an address, so
  // the first line of an address wins.
  void callsIntoThisClass(std::vector<std::pair<std::int32_t, std::int32_t>> moved) {
    if (moved.empty()) return;
    const auto byAddress = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(moved.begin(), moved.end(), byAddress)) {
      std::stable_sort(moved.begin(), moved.end(), byAddress);
    }
    for (z4::ListingEntry& e : entries_) {
      if (!z4::isCallOrSpawnEntry(e.type) || e.classNumber != classNumber_) continue;
      const auto found = std::lower_bound(
          moved.begin(), moved.end(), e.routine,
          [](const auto& pair, std::int32_t address) { return pair.first < address; });
      if (found != moved.end() && found->first == e.routine) e.routine = found->second;
    }
  }

  z4::EntryTable& entries_;
  std::int32_t classNumber_;
  std::vector<std::int64_t> growthBefore_;
  std::vector<std::int64_t> signedKeys_;
  std::vector<std::int64_t> unsignedKeys_;
  std::optional<AddressSearch> signed_;
  std::optional<AddressSearch> unsigned_;
};

// What a recalculated listing must still hold for the class to come out
// right: four-digit values, and 0x51/0x52 jumps that keep their direction.
z4::Check checkValues(const std::vector<std::int32_t>& offsetsBefore, const z4::EntryTable& after,
                      std::int32_t classNumber) {
  z4::Check report;
  const std::string cls = "class " + z4::hex(classNumber);
  auto check = [&](const z4::ListingEntry& e, const char* what, std::int64_t value) {
    if (value >= 0 && value <= z4::kLastAddress) return true;
    report.refuse(valueOutOfRangeMessage(classNumber, e.address, what, value));
    return false;
  };
  for (std::size_t i = 0; i < after.size(); ++i) {
    const z4::ListingEntry& e = after[i];
    if (z4::isJumpEntry(e.type)) {
      if (!check(e, "new offset", e.offset)) continue;
      const bool wasForward = offsetsBefore[i] <= z4::kLastForwardJumpOffset;
      const bool isForward = e.offset <= z4::kLastForwardJumpOffset;
      if (z4::isTwoWayJumpEntry(e.type) && wasForward != isForward) {
        report.refuse("Error: " + cls + ", entry at [" + z4::hex(e.address) + "]: jump offset " +
                      z4::hex(offsetsBefore[i]) + " would become " + z4::hex(e.offset) +
                      " and change direction; no .txt.new written.\n");
      }
    } else if (e.type == z4::kRoutineStart) {
      check(e, "new routine value", e.routine);
    } else if (z4::isCallOrSpawnEntry(e.type)) {
      check(e, "new routine operand", e.routine);
      if (e.type == z4::kSpawn58) check(e, "new span", e.span);
    }
  }
  return report;
}

}  // namespace

std::string valueOutOfRangeMessage(std::int32_t classNumber, std::int32_t address,
                                   std::string_view what, std::int64_t value) {
  const std::string shown = value < 0 ? "-" + z4::hex(-value) : z4::hex(value);
  return "Error: class " + z4::hex(classNumber) + ", entry at [" + z4::hex(address) +
         "]: " + std::string(what) + " " + shown + " leaves 0000 to FFFF; no .txt.new written.\n";
}

z4::Outcome<z4::EntryTable> recalculateAddresses(z4::EntryTable entries, std::int32_t classNumber) {
  std::vector<std::int32_t> offsetsBefore;
  offsetsBefore.reserve(entries.size());
  for (const z4::ListingEntry& e : entries) offsetsBefore.push_back(e.offset);
  Recalculation(entries, classNumber).run();
  z4::Outcome<z4::EntryTable> recalculated =
      z4::Outcome<z4::EntryTable>::carrying(checkValues(offsetsBefore, entries, classNumber));
  recalculated.give(std::move(entries));
  return recalculated;
}

}  // namespace z4calc
