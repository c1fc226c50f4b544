/*
 * Converts the screen-share settings to and from the text of screen_share.json. Writing always
 * produces the object form; reading accepts either an object or a three-element array, both read
 * through the same flag and target helpers, on top of a parse that keeps repeated keys so a repeat
 * can be refused. Every error is a message naming the field or shape that failed.
 */
#include "screen_share/settings.hpp"

#include <fmt/format.h>

#include "common/json_reading.hpp"

namespace ostrel::screen_share {
namespace {

constexpr std::string_view kStruct = "struct Settings";
constexpr std::string_view kSequence = "struct Settings with 3 elements";

Result<bool> read_flag(const Json& value, std::string_view field) {
  if (!value.is_boolean()) {
    return make_error(fmt::format("{} for field `{}`", json_reading::invalid_type(value, "a boolean"), field));
  }
  return value.get<bool>();
}

Result<std::optional<TargetRef>> read_optional_target(const Json* value) {
  // Missing (nullptr) and null both mean no target.
  if (value == nullptr || value->is_null()) return std::optional<TargetRef>{};
  auto target = capture::read_target_ref(*value);
  if (!target) return make_error(target.error());
  return std::optional<TargetRef>(std::move(*target));
}

Result<Settings> read_object(const Json& object) {
  Settings out;
  // Both flags are required and read in this order, so a file missing both reports enabled first.
  for (std::string_view field : {"enabled", "declined"}) {
    auto member = json_reading::unique_member(object, field);
    if (!member) return make_error(member.error());
    // A null pointer from unique_member means the key is absent; an error means it is repeated.
    if (*member == nullptr) return make_error(fmt::format("missing field `{}` in {}", field, kStruct));
    auto flag = read_flag(**member, field);
    if (!flag) return make_error(flag.error());
    (field == "enabled" ? out.enabled : out.declined) = *flag;
  }
  auto member = json_reading::unique_member(object, "target");
  if (!member) return make_error(member.error());
  // Unlike the flags, target may be missing.
  auto target = read_optional_target(*member);
  if (!target) return make_error(target.error());
  out.target = std::move(*target);
  return out;
}

Result<Settings> read_array(const Json& array) {
  // [true, null] fails as "invalid length 2, expected struct Settings with 3 elements".
  if (array.size() != 3) return make_error(fmt::format("invalid length {}, expected {}", array.size(), kSequence));
  auto enabled = read_flag(array[0], "enabled");
  if (!enabled) return make_error(enabled.error());
  auto target = read_optional_target(&array[1]);
  if (!target) return make_error(target.error());
  auto declined = read_flag(array[2], "declined");
  if (!declined) return make_error(declined.error());
  return Settings{*enabled, std::move(*target), *declined};
}

}  // namespace

Result<std::string> settings_file_text(const Settings& settings) {
  Json out = Json::object();
  out["enabled"] = settings.enabled;
  out["target"] = settings.target ? capture::target_ref_to_json(*settings.target) : Json(nullptr);
  out["declined"] = settings.declined;
  try {
    // A Json exception while dumping becomes the error message.
    return dump_json(out);
  } catch (const Json::exception& e) {
    return make_error(e.what());
  }
}

Result<Settings> read_settings(std::string_view text) {
  auto parsed = parse_json_keeping_repeats(text);
  if (!parsed) return make_error(parsed.error());
  if (parsed->is_object()) return read_object(*parsed);
  if (parsed->is_array()) return read_array(*parsed);
  return make_error(json_reading::invalid_type(*parsed, kStruct));
}

}  // namespace ostrel::screen_share
