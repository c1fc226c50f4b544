#pragma once
// Content types of the served files. The engine refuses module scripts without a JavaScript type
// and drops a style sheet with the wrong one silently, so every kind the page ships is listed.
#include <string_view>

namespace ostrel::shell {

// Lower-case extension lookup on the last path segment; "application/octet-stream" otherwise.
std::string_view content_type_for(std::string_view path);

}  // namespace ostrel::shell
