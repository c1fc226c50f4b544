#pragma once
// A capture target named by text, so that it still means something after a restart.
#include <string>

#include "common/result.hpp"
#include "common/strict_json.hpp"

namespace ostrel::capture {

struct TargetRef {
  enum class Kind { monitor, window };

  Kind kind = Kind::monitor;
  std::string device;      // monitor: the monitor's name as the desktop reports it
  std::string exe;         // window: file name of the owning program, empty when unknown
  std::string class_name;  // window: the window's class
  std::string title;       // window: the window's title

  static TargetRef monitor(std::string device);
  static TargetRef window(std::string exe, std::string class_name, std::string title);

  bool is_monitor() const { return kind == Kind::monitor; }
  bool operator==(const TargetRef&) const = default;
};

// {"kind":"monitor","device":…} or {"kind":"window","exe":…,"class":…,"title":…}
Json target_ref_to_json(const TargetRef& target);

// Accepts the object form (keys in any order, other keys ignored) and the array form
// ["monitor", device] / ["window", exe, class, title]. The error names what was wrong.
Result<TargetRef> read_target_ref(const Json& value);

// One entry of the target list: {"label":…,"target":{…}}
struct TargetListItem {
  std::string label;
  TargetRef target;
};

Json to_json(const TargetListItem& item);

}  // namespace ostrel::capture
