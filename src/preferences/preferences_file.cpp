#include "preferences/preferences_file.hpp"

#include <array>
#include <set>
#include <vector>

namespace ostrel {
namespace {

constexpr std::array<std::string_view, 5> kKeys = {"language", "overlay", "controlsCollapsed", "micNoticeAccepted",
                                                   "micNotice"};
constexpr std::array<std::string_view, 2> kNoticeKeys = {"version", "acceptedAt"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& keys, const std::string& key) {
  for (auto k : keys) {
    if (k == key) return true;
  }
  return false;
}

bool starts_with_bom(std::string_view text) { return text.starts_with("\xEF\xBB\xBF"); }

// A repeated key matters only for our own keys: the five at the top and the two inside micNotice.
// Keys we ignore may repeat, as may keys inside values we ignore.
class DuplicateKeyWatch {
 public:
  bool found() const { return found_; }

  bool operator()(int /*depth*/, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        frames_.push_back({true, {}, {}});
        break;
      case Json::parse_event_t::array_start:
        frames_.push_back({false, {}, {}});
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!frames_.empty()) frames_.pop_back();
        break;
      case Json::parse_event_t::key:
        on_key(parsed.get<std::string>());
        break;
      default:
        break;
    }
    return true;
  }

 private:
  struct Frame {
    bool object;
    std::string last_key;
    std::set<std::string> own_keys_seen;
  };

  void on_key(std::string key) {
    if (frames_.empty()) return;
    Frame& frame = frames_.back();
    const bool top = frames_.size() == 1 && contains(kKeys, key);
    const bool notice = frames_.size() == 2 && frames_[0].object && frames_[0].last_key == "micNotice" &&
                        contains(kNoticeKeys, key);
    if ((top || notice) && !frame.own_keys_seen.insert(key).second) found_ = true;
    frame.last_key = std::move(key);
  }

  std::vector<Frame> frames_;
  bool found_ = false;
};

// Reads one optional field into out (null or missing: absent). False when the type is wrong.
template <class T>
bool read_field(const Json& object, const char* key, std::optional<T>& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) return false;
  } else {
    if (!it->is_string()) return false;
  }
  out = it->get<T>();
  return true;
}

bool read_notice(const Json& object, std::optional<MicNoticeAcceptance>& out) {
  auto it = object.find("micNotice");
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_object()) return false;
  auto version = it->find("version");
  auto accepted_at = it->find("acceptedAt");
  if (version == it->end() || !version->is_string()) return false;
  if (accepted_at == it->end() || !accepted_at->is_string()) return false;
  out = MicNoticeAcceptance{version->get<std::string>(), accepted_at->get<std::string>()};
  return true;
}

std::string json_string(const std::string& text) {
  return Json(text).dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::strict);
}

std::string json_bool(const std::optional<bool>& value) {
  if (!value) return "null";
  return *value ? "true" : "false";
}

}  // namespace

std::optional<Preferences> parse_preferences(std::string_view text) {
  // The JSON reader would skip a byte-order mark silently.
  if (starts_with_bom(text)) return std::nullopt;
  DuplicateKeyWatch watch;
  Json value = Json::parse(text.begin(), text.end(), std::ref(watch), /*allow_exceptions=*/false);
  if (value.is_discarded() || !value.is_object() || watch.found()) return std::nullopt;

  Preferences prefs;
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
