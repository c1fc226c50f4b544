#pragma once
// UTC time stamps of the diagnostics: the snapshot's "Created:" value and the export file's name.
#include <chrono>
#include <string>

namespace ostrel::logs {

using SystemTime = std::chrono::system_clock::time_point;

// RFC 3339 with the offset written as +00:00; a fraction of 3, 6 or 9 digits, the fewest that
// show the value exactly, and none on a whole second: "2026-12-12T10:32:37.120+00:00".
std::string rfc3339_utc(SystemTime time);

// "20261212T103237.123456700Z": date, "T", time, nine digits of nanoseconds, "Z".
std::string compact_utc_nanos(SystemTime time);

}  // namespace ostrel::logs
