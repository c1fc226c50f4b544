#pragma once
// The web engine's command-line flags, which it reads from QTWEBENGINE_CHROMIUM_FLAGS when it
// starts. The user may set that variable too; what the application adds keeps their flags.
#include <string>
#include <string_view>

namespace ostrel::shell {

inline constexpr char kEngineFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

// Mesa's software renderer (virtual machines, remote desktops, machines without a GPU driver)
// is on the engine's GPU blocklist, which refuses WebGL there; the character needs WebGL2
// wherever OpenGL works.
inline constexpr char kIgnoreGpuBlocklist[] = "--ignore-gpu-blocklist";

// `flags` (words separated by white space) with `flag` appended, unless one of its words is
// already `flag`.
std::string with_engine_flag(std::string_view flags, std::string_view flag);

}  // namespace ostrel::shell
