/*
 * Holds either a value (variant index 0) or an Error (index 1), and the implicit constructors let
 * a function return either one directly. ok() tells which it holds. Calling value(), * or -> on an
 * error, or error() on a value, throws std::bad_variant_access from std::get.
 */
#pragma once
// Errors as values: a command body returns either its value or the user-facing message.
#include <string>
#include <utility>
#include <variant>

namespace ostrel {

struct Error {
  std::string message;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}      // NOLINT(implicit)
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT(implicit)

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  // The rvalue overload moves the value out of a temporary result, so a returned value can be
  // taken without a copy.
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { return std::get<1>(v_).message; }

 private:
  std::variant<T, Error> v_;
};

// Success without a value.
struct Unit {
  bool operator==(const Unit&) const = default;
};
using Status = Result<Unit>;
// Unit becomes a Status through the implicit value constructor.
inline Status ok_status() { return Unit{}; }

}  // namespace ostrel
