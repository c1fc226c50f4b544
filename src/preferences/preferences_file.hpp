#pragma once
// The text form of preferences.json.
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "preferences/preferences.hpp"

namespace ostrel {

// Empty when the text is unreadable: anything but one JSON object surrounded by JSON whitespace
// (a byte-order mark included), one of the five keys given twice, a value of the wrong type, or a
// micNotice without both texts (or with one of them twice). Other keys are ignored; a missing key
// and null both mean absent.
std::optional<Preferences> parse_preferences(std::string_view text);

// Always all five keys in their fixed order, two-space indent, null for absent values, non-ASCII
// unescaped, line feeds only and none after the closing brace. Fails only on text that is not
// valid UTF-8.
Result<std::string> format_preferences(const Preferences& prefs);

}  // namespace ostrel
