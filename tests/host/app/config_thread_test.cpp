/*
 * Tests run_on_thread_with_stack with kConfigThreadStack: the work runs on a thread other than the
 * caller's with a stack of at least 8 MiB, an exception thrown by the work is reported once
 * through the panic hook as work that did not complete, and a stack too small to start a thread is
 * an error carrying the OS error text.
 */
#include "app/config_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

#include "common/panic.hpp"

namespace ostrel {
namespace {

TEST(ConfigThreadTest, RunsTheWorkOnAThreadWithTheRequestedStack) {
  std::size_t stack = 0;
  bool other_thread = false;
  const pthread_t caller = pthread_self();
  // The lambda writes the locals by reference, which the asserts can read only because the call
  // returns after the work has finished.
  auto done = run_on_thread_with_stack(kConfigThreadStack, [&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    other_thread = !pthread_equal(caller, pthread_self());
  });
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_TRUE(*done);
  EXPECT_TRUE(other_thread);
  // 8 MiB is 8 × 1024 × 1024 = 8388608 bytes.
  EXPECT_GE(stack, 8u * 1024u * 1024u);
}

TEST(ConfigThreadTest, APanicIsReportedOnceAndSaysTheWorkDidNotComplete) {
  std::vector<std::string> reports;
  // The previous hook is saved and put back before any assertion, so a failing check cannot leave
  // the recording hook installed.
  panic::Hook previous = panic::take_hook();
  panic::set_hook([&](const panic::Info& info) { reports.push_back(info.location + ": " + info.message); });
  auto done = run_on_thread_with_stack(kConfigThreadStack, [] { throw std::runtime_error("bad value"); });
  panic::set_hook(previous);
  // The thread itself started, so the result is ok; its false value says the work panicked.
  ASSERT_TRUE(done.ok());
  EXPECT_FALSE(*done);
  EXPECT_EQ(reports, std::vector<std::string>{"configuration thread: bad value"});
}

TEST(ConfigThreadTest, AThreadThatCannotStartIsAnErrorWithTheSystemText) {
  // A stack smaller than the system's minimum is refused by pthread_attr_setstacksize.
  auto done = run_on_thread_with_stack(1, [] {});
  ASSERT_FALSE(done.ok());
  EXPECT_NE(done.error().find("(os error "), std::string::npos);
}

}  // namespace
}  // namespace ostrel
