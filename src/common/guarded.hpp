#pragma once
// A value behind a mutex that is poisoned for good when an exception unwinds through a holder.
// Expected errors never throw inside a lock; poison marks the unexpected.
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace ostrel {

template <class T>
class Guarded {
 public:
  class Access {
   public:
    explicit Access(Guarded& owner) : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
    Access(Access&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), lock_(std::move(other.lock_)), exceptions_(other.exceptions_) {}
    Access& operator=(Access&&) = delete;
    ~Access() {
      if (owner_ != nullptr && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  // Empty when poisoned.
  std::optional<Access> lock() {
    std::optional<Access> access;
    access.emplace(*this);
    if (poisoned_) access.reset();
    return access;
  }

  bool poisoned() {
    std::lock_guard lock(mutex_);
    return poisoned_;
  }

  // For tests and for code that must mark a failure it detected itself.
  void poison() {
    std::lock_guard lock(mutex_);
    poisoned_ = true;
  }

 private:
  std::mutex mutex_;
  T value_{};
  bool poisoned_ = false;
};

}  // namespace ostrel
