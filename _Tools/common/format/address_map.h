// Where each address of an original class lies in the class as shipped,
// kept compactly: a rebuild changes nothing but string texts, so an address
// moves by the growth of the changed strings wholly before the instruction
// holding it. The map keeps only those strings (and the ends of the code),
// not a table per byte, so that the maps of a whole game fit in little
// memory.
//
// The offset rule: a target at offset k inside instruction I of the
// original lands at new(I) + k when k lies in I's fixed bytes (for a
// string, its opcode and length word) or I is a string whose text did not
// change. A target inside a changed text, or at its terminator, has no new
// place that is what it reached: such a target is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace z4 {

// The address of the first instruction, at the end of the 140-byte header.
inline constexpr std::int64_t kFirstCodeAddress = 0x80;

struct Landing {
  enum class Where : std::uint8_t {
    kMoved,                // `address` is the new address
    kInChangedText,        // `address` is the changed string's old address
    kAtChangedTerminator,  // the same
    kOutsideCode,          // below the first instruction or past the end
  };
  Where where = Where::kOutsideCode;
  std::int64_t address = 0;
};

class AddressMap {
 public:
  // The map of a class shipped as it is: every address stays.
  static AddressMap identity(std::int64_t codeEnd);

  // A string at `address` whose text changed (or changed length), added in
  // address order by the side-by-side walk.
  void addChangedString(std::int64_t address, std::int64_t oldLength, std::int64_t newLength);
  void setEnds(std::int64_t oldEnd, std::int64_t newEnd);

  Landing landing(std::int64_t oldTarget) const;

  // The landings of many targets of one map in a row (the proof of a
  // class): a table of the first changed string of each block of old
  // addresses, so that a landing takes a step or two instead of a halving
  // of the whole map. Kept only while it is used; the map outlives it.
  class Lookup {
   public:
    explicit Lookup(const AddressMap& map);
    Landing landing(std::int64_t oldTarget) const;

   private:
    static constexpr int kBlockBits = 5;
    const AddressMap& map_;
    std::vector<std::uint32_t> firstInBlock_;
  };

  std::int64_t oldEnd() const { return oldEnd_; }
  std::int64_t newEnd() const { return newEnd_; }
  bool moves() const { return !changed_.empty(); }

 private:
  // The growth after a string is the next one's growth before it, or
  // growthOfAll_ after the last.
  struct ChangedString {
    std::int32_t address;       // old address of its opcode
    std::int32_t terminator;    // old address of its terminator
    std::int32_t growthBefore;  // of the changed strings before it
  };
  Landing landingBefore(std::int64_t oldTarget, std::size_t after) const;

  std::vector<ChangedString> changed_;
  std::int64_t growthOfAll_ = 0;
  std::int64_t oldEnd_ = kFirstCodeAddress;
  std::int64_t newEnd_ = kFirstCodeAddress;
};

}  // namespace z4
