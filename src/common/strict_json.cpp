#include "common/strict_json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel {
namespace {

enum class Repeats { refuse, keep };

// Builds the value itself instead of letting the library do it: the library's ordered object
// looks each key up linearly (quadratic in the key count) and copies whole members as it grows
// (recursion as deep as the input). Here members are appended, repeats are found by sorting an
// object's keys once it is complete (a hash set with a fixed seed lets the sender choose keys that
// all collide, which makes it quadratic), and nesting stops at kMaxJsonDepth.
class BoundedBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit BoundedBuilder(Repeats repeats) : repeats_(repeats) {}

  bool null() { return put(Json(nullptr)) != nullptr; }
  bool boolean(bool v) { return put(Json(v)) != nullptr; }
  bool number_integer(number_integer_t v) { return put(Json(v)) != nullptr; }
  bool number_unsigned(number_unsigned_t v) { return put(Json(v)) != nullptr; }
  bool number_float(number_float_t v, const string_t& /*text*/) { return put(Json(v)) != nullptr; }
  bool string(string_t& v) { return put(Json(std::move(v))) != nullptr; }
  bool binary(binary_t& v) { return put(Json::binary(std::move(v))) != nullptr; }

  bool start_object(std::size_t /*size*/) { return open(Json::object()); }
  bool start_array(std::size_t /*size*/) { return open(Json::array()); }
  bool end_object() {
    if (repeats_ == Repeats::refuse) {
      const auto& object = stack_.back()->get_ref<Json::object_t&>();
      if (const std::string* repeated = first_repeated_key(static_cast<const Json::object_t::Container&>(object))) {
        return fail(fmt::format("duplicate key \"{}\"", *repeated));
      }
    }
    return close();
  }
  bool end_array() { return close(); }

  bool key(string_t& k) {
    key_ = std::move(k);
    return true;
  }

  bool parse_error(std::size_t /*position*/, const std::string& /*token*/, const nlohmann::detail::exception& e) {
    return fail(e.what());
  }

  Json take() { return std::move(root_); }
  const std::string& error() const { return error_; }

 private:
  // The key whose second occurrence comes first, or null: O(n log n) whatever the keys.
  static const std::string* first_repeated_key(const Json::object_t::Container& members) {
    std::vector<std::pair<std::string_view, std::size_t>> keys;  // key, position
    keys.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) keys.emplace_back(members[i].first, i);
    std::sort(keys.begin(), keys.end());
    std::size_t first = members.size();
    for (std::size_t i = 1; i < keys.size(); ++i) {
      if (keys[i].first == keys[i - 1].first) first = std::min(first, keys[i].second);
    }
    return first < members.size() ? &members[first].first : nullptr;
  }

  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }

  Json* put(Json&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      auto& items = parent.get_ref<Json::array_t&>();
      items.push_back(std::move(v));
      return &items.back();
    }
    // Appended without the ordered object's own lookup; repeats are looked for in end_object().
    auto& members = static_cast<Json::object_t::Container&>(parent.get_ref<Json::object_t&>());
    members.emplace_back(std::move(key_), std::move(v));
    return &members.back().second;
  }

  bool open(Json&& container) {
    if (stack_.size() >= kMaxJsonDepth) return fail(fmt::format("nested deeper than {} levels", kMaxJsonDepth));
    Json* placed = put(std::move(container));
    stack_.push_back(placed);
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  Repeats repeats_;
  Json root_;
  std::vector<Json*> stack_;  // the open arrays and objects, innermost last
  std::string key_;
  std::string error_;
};

Result<Json> parse_bounded(std::string_view text, Repeats repeats, std::size_t max_bytes) {
  if (text.size() > max_bytes) return make_error(fmt::format("longer than {} bytes", max_bytes));
  // The library would skip a byte-order mark silently and stop at a NUL byte as if the text ended.
  if (text.starts_with("\xEF\xBB\xBF")) return make_error("byte-order mark");
  if (text.find('\0') != std::string_view::npos) return make_error("NUL byte");
  BoundedBuilder builder(repeats);
  const bool read = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                                    /*strict=*/true);
  if (!read) return make_error(builder.error().empty() ? "malformed JSON" : builder.error());
  return builder.take();
}

}  // namespace

Result<Json> parse_strict_json(std::string_view text, std::size_t max_bytes) {
  return parse_bounded(text, Repeats::refuse, max_bytes);
}

Result<Json> parse_json_keeping_repeats(std::string_view text) {
  return parse_bounded(text, Repeats::keep, kMaxJsonBytes);
}

std::string dump_json(const Json& value) {
  return value.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::strict);
}

}  // namespace ostrel
