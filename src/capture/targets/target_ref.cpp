/*
 * Reads and writes TargetRef as JSON, an internally tagged enum whose kind is "monitor" or
 * "window". read_target_ref accepts an object, whose members are looked up by name, or an array
 * holding the kind followed by the fields in declaration order. Both forms share VariantShape,
 * which lists a variant's fields and the names used in error texts, and build, which turns the
 * gathered strings into a TargetRef. Writing produces only the object form.
 */
#include "capture/targets/target_ref.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <span>

#include "common/json_reading.hpp"

namespace ostrel::capture {
namespace {

constexpr std::string_view kEnumName = "internally tagged enum TargetRef";

// The order of fields is both the order in the array form and the order in which build reads
// values.
struct VariantShape {
  std::string_view kind;
  std::string_view struct_name;    // for errors about fields
  std::string_view sequence_name;  // for errors about the array form
  std::span<const std::string_view> fields;
};

constexpr std::array<std::string_view, 1> kMonitorFields = {"device"};
constexpr std::array<std::string_view, 3> kWindowFields = {"exe", "class", "title"};
constexpr VariantShape kMonitor{"monitor", "struct variant TargetRef::Monitor",
                                "struct variant TargetRef::Monitor with 1 element", kMonitorFields};
constexpr VariantShape kWindow{"window", "struct variant TargetRef::Window",
                               "struct variant TargetRef::Window with 3 elements", kWindowFields};

// Only the exact lowercase names match.
Result<const VariantShape*> shape_of(const Json& kind) {
  if (!kind.is_string()) return make_error(json_reading::invalid_type(kind, "variant identifier"));
  const auto& name = kind.get_ref<const std::string&>();
  if (name == kMonitor.kind) return &kMonitor;
  if (name == kWindow.kind) return &kWindow;
  return make_error(fmt::format("unknown variant `{}`, expected `monitor` or `window`", name));
}

// The identity of the shape, not its kind text, picks the variant; a monitor uses only values[0].
TargetRef build(const VariantShape& shape, std::array<std::string, 3>& values) {
  if (&shape == &kMonitor) return TargetRef::monitor(std::move(values[0]));
  return TargetRef::window(std::move(values[0]), std::move(values[1]), std::move(values[2]));
}

// An absent member comes back as null and becomes a missing-field error. Members other than kind
// and the variant's fields are never looked at, so extra ones pass.
Result<TargetRef> read_object(const Json& object) {
  auto kind = json_reading::unique_member(object, "kind");
  if (!kind) return make_error(kind.error());
  if (*kind == nullptr) return make_error("missing field `kind`");
  auto shape = shape_of(**kind);
  if (!shape) return make_error(shape.error());

  std::array<std::string, 3> values;
  // Fields are checked in declaration order, so a window object lacking both exe and title reports
  // exe.
  for (size_t i = 0; i < (*shape)->fields.size(); ++i) {
    const auto field = (*shape)->fields[i];
    auto member = json_reading::unique_member(object, field);
    if (!member) return make_error(member.error());
    if (*member == nullptr) return make_error(fmt::format("missing field `{}` in {}", field, (*shape)->struct_name));
    if (!(*member)->is_string()) {
      return make_error(fmt::format("{} for field `{}` in {}", json_reading::invalid_type(**member, "a string"), field,
                                    (*shape)->struct_name));
    }
    values[i] = (*member)->get<std::string>();
  }
  return build(**shape, values);
}

Result<TargetRef> read_array(const Json& array) {
  // An empty array cannot name a variant, so the error cites the enum.
  if (array.empty()) return make_error(fmt::format("invalid length 0, expected {}", kEnumName));
  auto shape = shape_of(array[0]);
  if (!shape) return make_error(shape.error());
  const size_t expected = (*shape)->fields.size();
  // The reported length counts fields only: ["window", "a"] reports length 1, expected 3 elements.
  if (array.size() != expected + 1) {
    return make_error(fmt::format("invalid length {}, expected {}", array.size() - 1, (*shape)->sequence_name));
  }
  std::array<std::string, 3> values;
  for (size_t i = 0; i < expected; ++i) {
    const Json& element = array[i + 1];
    if (!element.is_string()) {
      // The index is 0-based over the fields: a non-string class in ["window", "x", 5, "y"] is
      // reported at element 1.
      return make_error(fmt::format("{} at element {} of {}", json_reading::invalid_type(element, "a string"), i,
                                    (*shape)->sequence_name));
    }
    values[i] = element.get<std::string>();
  }
  return build(**shape, values);
}

}  // namespace

TargetRef TargetRef::monitor(std::string device) {
  TargetRef t;
  t.kind = Kind::monitor;
  t.device = std::move(device);
  return t;
}

TargetRef TargetRef::window(std::string exe, std::string class_name, std::string title) {
  TargetRef t;
  t.kind = Kind::window;
  t.exe = std::move(exe);
  t.class_name = std::move(class_name);
  t.title = std::move(title);
  return t;
}

// class_name is written under the key "class", which read_object expects.
Json target_ref_to_json(const TargetRef& target) {
  Json out = Json::object();
  if (target.is_monitor()) {
    out["kind"] = "monitor";
    out["device"] = target.device;
  } else {
    out["kind"] = "window";
    out["exe"] = target.exe;
    out["class"] = target.class_name;
    out["title"] = target.title;
  }
  return out;
}

Json to_json(const TargetListItem& item) {
  Json out = Json::object();
  out["label"] = item.label;
  out["target"] = target_ref_to_json(item.target);
  return out;
}

Result<TargetRef> read_target_ref(const Json& value) {
  if (value.is_object()) return read_object(value);
  if (value.is_array()) return read_array(value);
  // Anything but an object or array, such as a string or null, is rejected with the enum's name.
  return make_error(json_reading::invalid_type(value, kEnumName));
}

}  // namespace ostrel::capture
