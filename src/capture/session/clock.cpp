/*
 * Supplies the real clock behind Clock and formats wall time as local RFC 3339 with milliseconds
 * and a numeric offset.
 */
#include "capture/session/clock.hpp"

#include <fmt/format.h>

#include <ctime>
#include <thread>

namespace ostrel::capture {
namespace {

class SystemClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  std::chrono::system_clock::time_point wall_now() override { return std::chrono::system_clock::now(); }
  void sleep_for(std::chrono::nanoseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

std::shared_ptr<Clock> make_system_clock() { return std::make_shared<SystemClock>(); }

std::string rfc3339_local_millis(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<milliseconds>(when.time_since_epoch());
  auto seconds = duration_cast<std::chrono::seconds>(since_epoch);
  auto millis = since_epoch - seconds;
  // duration_cast truncates toward zero, so −1.250 s splits into −1 s and −250 ms, which this
  // turns into −2 s and 750 ms.
  if (millis.count() < 0) {  // before 1970: keep the fraction positive
    seconds -= std::chrono::seconds(1);
    millis += std::chrono::seconds(1);
  }
  const std::time_t t = seconds.count();
  std::tm local{};
  // POSIX localtime_r fills tm_gmtoff, the offset east of UTC in seconds at that instant, so
  // daylight saving is reflected.
  localtime_r(&t, &local);
  const long offset_minutes = local.tm_gmtoff / 60;
  const char sign = offset_minutes < 0 ? '-' : '+';
  // An offset of −330 minutes gives sign '-' and magnitude 330, printed as -05:30.
  const long magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}{}{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis.count(), sign, magnitude / 60,
                     magnitude % 60);
}

}  // namespace ostrel::capture
