#include "creation_date.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "po_file.h"

namespace z4po {

namespace {

// The last second a four-digit year holds: 9999-12-31 23:59:59 UTC.
constexpr std::uint64_t kLastEpochSecond = 253402300799;

// The UTC time of a moment given in seconds since 1970, by the calendar
// alone: the C library's gmtime goes only as far as the year 3000 on
// Windows.
std::tm utcTime(std::uint64_t seconds) {
  using namespace std::chrono;
  const sys_seconds moment{std::chrono::seconds(seconds)};
  const sys_days day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss<std::chrono::seconds> time{moment - day};
  std::tm utc{};
  utc.tm_year = static_cast<int>(date.year()) - 1900;
  utc.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  utc.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  utc.tm_hour = static_cast<int>(time.hours().count());
  utc.tm_min = static_cast<int>(time.minutes().count());
  return utc;
}

}  // namespace

std::optional<std::string> creationDate(std::ostream& out) {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch != nullptr && *epoch != '\0') {
    const std::string_view digits(epoch);
    std::uint64_t seconds = 0;
    bool good = digits.size() <= 12;
    for (const char c : digits) {
      good = good && c >= '0' && c <= '9';
      if (good) seconds = seconds * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (!good || seconds > kLastEpochSecond) {
      out << "Error: SOURCE_DATE_EPOCH is " << digits
          << ", not the seconds since 1970-01-01 00:00 UTC of a date up to the year 9999; set it "
             "to such a count or unset it. Nothing written.\n";
      return std::nullopt;
    }
    return poDate(utcTime(seconds), 0);
  }
  const std::time_t now = std::time(nullptr);
  const std::uint64_t sinceEpoch =
      now < 0 ? 0 : std::min(static_cast<std::uint64_t>(now), kLastEpochSecond);
  const std::tm* const localReading = std::localtime(&now);
  if (localReading == nullptr) return poDate(utcTime(sinceEpoch), 0);
  const std::tm local = *localReading;
  const std::tm* const utcReading = std::gmtime(&now);
  if (utcReading == nullptr) return poDate(utcTime(sinceEpoch), 0);
  const std::tm utc = *utcReading;
  // The zone's offset: the two readings of one moment differ by at most a
  // day, so the day of the year tells which day each is on.
  const int days = local.tm_year != utc.tm_year ? (local.tm_year > utc.tm_year ? 1 : -1)
                                                : local.tm_yday - utc.tm_yday;
  const int offset =
      days * 24 * 60 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
  return poDate(local, offset);
}

}  // namespace z4po
