/*
 * Reads and writes the preferences text. parse_preferences parses with repeats kept, then reads
 * each key through read_field, or read_notice for the nested micNotice, and returns nothing at the
 * first failure so no partly read value escapes. format_preferences builds the text by hand
 * instead of dumping a Json object, which is what fixes the key order and layout; only the strings
 * go through the JSON encoder, and its strict error handling is the single way formatting can
 * fail.
 */
#include "preferences/preferences_file.hpp"

#include "common/json_reading.hpp"
#include "common/strict_json.hpp"

namespace ostrel {
namespace {

// Reads one optional field into out (null or missing: absent). False when the type is wrong or the
// key repeats: a repeat matters only for our own keys, the five at the top and the two inside
// micNotice; keys we ignore may repeat, as may keys inside values we ignore.
template <class T>
bool read_field(const Json& object, const char* key, std::optional<T>& out) {
  // An error here means the key is repeated; a null pointer means it is missing.
  auto member = json_reading::unique_member(object, key);
  if (!member) return false;
  const Json* value = *member;
  if (value == nullptr || value->is_null()) return true;
  if constexpr (std::is_same_v<T, bool>) {
    if (!value->is_boolean()) return false;
  } else {
    if (!value->is_string()) return false;
  }
  out = value->get<T>();
  return true;
}

bool read_notice(const Json& object, std::optional<MicNoticeAcceptance>& out) {
  auto member = json_reading::unique_member(object, "micNotice");
  if (!member) return false;
  const Json* notice = *member;
  if (notice == nullptr || notice->is_null()) return true;
  if (!notice->is_object()) return false;
  std::optional<std::string> version;
  std::optional<std::string> accepted_at;
  if (!read_field(*notice, "version", version) || !read_field(*notice, "acceptedAt", accepted_at)) return false;
  // Both texts are required: {"version":"1"} alone makes the whole file unreadable, not just the
  // notice absent.
  if (!version || !accepted_at) return false;
  out = MicNoticeAcceptance{std::move(*version), std::move(*accepted_at)};
  return true;
}

std::string json_string(const std::string& text) {
  // Compact encoding with non-ASCII kept as is; the strict handler throws on invalid UTF-8, which
  // format_preferences catches and turns into its error.
  return Json(text).dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::strict);
}

std::string json_bool(const std::optional<bool>& value) {
  if (!value) return "null";
  return *value ? "true" : "false";
}

}  // namespace

std::optional<Preferences> parse_preferences(std::string_view text) {
  auto parsed = parse_json_keeping_repeats(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& value = *parsed;

  Preferences prefs;
  // The && chain stops at the first field that fails, and the partly filled prefs is then dropped
  // whole.
  const bool readable = read_field(value, "language", prefs.language) && read_field(value, "overlay", prefs.overlay) &&
                        read_field(value, "controlsCollapsed", prefs.controls_collapsed) &&
                        read_field(value, "micNoticeAccepted", prefs.mic_notice_accepted) &&
                        read_notice(value, prefs.mic_notice);
  if (!readable) return std::nullopt;
  return prefs;
}

Result<std::string> format_preferences(const Preferences& prefs) {
  try {
    std::string out = "{\n";
    // An absent language is written as the literal null rather than an empty string.
    out += "  \"language\": " + (prefs.language ? json_string(*prefs.language) : "null") + ",\n";
    out += "  \"overlay\": " + json_bool(prefs.overlay) + ",\n";
    out += "  \"controlsCollapsed\": " + json_bool(prefs.controls_collapsed) + ",\n";
    out += "  \"micNoticeAccepted\": " + json_bool(prefs.mic_notice_accepted) + ",\n";
    out += "  \"micNotice\": ";
    if (prefs.mic_notice) {
      out += "{\n    \"version\": " + json_string(prefs.mic_notice->version) + ",\n";
      out += "    \"acceptedAt\": " + json_string(prefs.mic_notice->accepted_at) + "\n  }";
    } else {
      out += "null";
    }
    out += "\n}";
    return out;
  } catch (const Json::exception& e) {
    return make_error(e.what());
  }
}

}  // namespace ostrel
