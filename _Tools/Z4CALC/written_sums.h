// What z4calc itself last wrote of each recalculated listing of a folder,
// kept there as z4calc.sums: a line "DIGEST  NAME" a listing, DIGEST the
// SHA-256 of the bytes written, NAME the file name without its folder
// (the form `sha256sum -c` reads). A listing that no longer holds those
// bytes was edited by hand, whatever the edit; one the record does not
// know is judged by its texts alone.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/sha256.h"

namespace z4calc {

inline constexpr std::string_view kWrittenSumsName = "z4calc.sums";

class WrittenSums {
 public:
  // The record of the folder `folder` ("" for the current one, else with
  // its separator: "wf/"); empty when there is none. Lines not of the form
  // above are left out, so the listings they would name are judged as
  // unknown.
  static WrittenSums read(const std::string& folder);

  // Whether `bytes`, what the listing `name` holds now, are what z4calc
  // last wrote there; nothing when the record does not know the listing.
  std::optional<bool> wroteThese(const std::string& name, std::string_view bytes) const;

  // Notes that z4calc put a listing of that digest in place as `name`.
  void wrote(const std::string& name, const z4::Digest& digest);

  // The record with what this run noted put in place, through a temporary
  // file and a rename; false when it could not be written. A record no run
  // changed is not written again.
  bool save() const;

 private:
  std::string folder_;
  std::map<std::string, std::string> digestOf_;  // by file name, in hexadecimal
  bool changed_ = false;
};

// "Warning: z4calc.sums could not be written; ..." for a record save()
// could not put in place.
std::string unsavedSumsWarning(const std::string& folder);

}  // namespace z4calc
