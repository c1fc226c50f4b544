#pragma once
// Managed states: one value per type for the life of the process, looked up by type.
#include <any>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace ostrel {

class StateRegistry {
 public:
  // Registers the state; a second value of the same type is refused (returns false).
  template <class T>
  bool manage(std::shared_ptr<T> state) {
    std::lock_guard lock(mutex_);
    return states_.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(state))).second;
  }

  // nullptr until registered.
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace ostrel
