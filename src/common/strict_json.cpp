#include "common/strict_json.hpp"

#include <set>
#include <string>
#include <vector>

namespace ostrel {

Result<Json> parse_strict_json(std::string_view text) {
  // The parser skips a byte-order mark silently; our files must not carry one.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    return make_error("byte-order mark");
  }
  std::vector<std::set<std::string>> keys_per_object;
  bool duplicate = false;
  auto callback = [&](int /*depth*/, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        keys_per_object.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!keys_per_object.empty()) keys_per_object.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!keys_per_object.empty() && !keys_per_object.back().insert(parsed.get<std::string>()).second) {
          duplicate = true;
        }
        break;
      default:
        break;
    }
    return true;
  };
  Json value = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
  if (value.is_discarded()) return make_error("malformed JSON");
  if (duplicate) return make_error("duplicate key");
  return value;
}

std::string dump_json(const Json& value) {
  return value.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::strict);
}

}  // namespace ostrel
