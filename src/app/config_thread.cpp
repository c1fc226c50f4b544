/*
 * Runs a function on a new pthread with a chosen stack size and blocks until it ends. ThreadWork
 * carries the function and its outcome between the caller's stack and the thread, and panic::guard
 * decides that outcome.
 */
#include "app/config_thread.hpp"

#include <pthread.h>

#include "common/os_error.hpp"
#include "common/panic.hpp"

namespace ostrel {
namespace {

struct ThreadWork {
  const std::function<void()>* fn;
  bool completed = false;
};

void* thread_entry(void* arg) {
  auto* work = static_cast<ThreadWork*>(arg);
  // completed stays false when the guard caught a panic.
  work->completed = panic::guard("configuration thread", *work->fn);
  return nullptr;
}

}  // namespace

Result<bool> run_on_thread_with_stack(std::size_t stack_size, const std::function<void()>& fn) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return make_error(os_error_text(rc));
  // A failed stack-size call leaves rc non-zero, so no thread is created, but the attributes are
  // still destroyed.
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  ThreadWork work{&fn};
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, thread_entry, &work);
  pthread_attr_destroy(&attr);
  if (rc != 0) return make_error(os_error_text(rc));
  // The join must come before returning: work lives in this stack frame, and the thread writes to
  // it.
  pthread_join(thread, nullptr);
  return work.completed;
}

}  // namespace ostrel
