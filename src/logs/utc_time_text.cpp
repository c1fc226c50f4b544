/*
 * Formats a system-clock time as UTC text: split_utc breaks it into calendar fields and a
 * nanosecond remainder, and rfc3339_utc and compact_utc_nanos each print those in their own
 * layout.
 */
#include "logs/utc_time_text.hpp"

#include <fmt/format.h>

#include <ctime>

namespace ostrel::logs {
namespace {

struct UtcFields {
  std::tm civil{};
  long long nanos = 0;  // 0 to 999,999,999
};

UtcFields split_utc(SystemTime time) {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<nanoseconds>(time.time_since_epoch());
  // Flooring rather than truncating keeps nanos non-negative before the epoch: minus half a second
  // becomes minus one second plus 500,000,000 ns.
  const auto whole = floor<seconds>(since_epoch);
  UtcFields fields;
  fields.nanos = (since_epoch - whole).count();
  const std::time_t seconds_since_epoch = static_cast<std::time_t>(whole.count());
  ::gmtime_r(&seconds_since_epoch, &fields.civil);
  return fields;
}

}  // namespace

std::string rfc3339_utc(SystemTime time) {
  const UtcFields f = split_utc(time);
  std::string fraction;
  // Example: 120,000,000 ns divides by 1,000,000, giving ".120"; 123,456,700 ns divides by
  // neither, so all nine digits are printed.
  if (f.nanos == 0) {
    fraction = "";
  } else if (f.nanos % 1'000'000 == 0) {
    fraction = fmt::format(".{:03}", f.nanos / 1'000'000);
  } else if (f.nanos % 1'000 == 0) {
    fraction = fmt::format(".{:06}", f.nanos / 1'000);
  } else {
    fraction = fmt::format(".{:09}", f.nanos);
  }
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}+00:00", f.civil.tm_year + 1900, f.civil.tm_mon + 1,
                     f.civil.tm_mday, f.civil.tm_hour, f.civil.tm_min, f.civil.tm_sec, fraction);
}

std::string compact_utc_nanos(SystemTime time) {
  const UtcFields f = split_utc(time);
  return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}.{:09}Z", f.civil.tm_year + 1900, f.civil.tm_mon + 1,
                     f.civil.tm_mday, f.civil.tm_hour, f.civil.tm_min, f.civil.tm_sec, f.nanos);
}

}  // namespace ostrel::logs
