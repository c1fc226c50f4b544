/*
 * Checks that an exception thrown while a Guarded lock is held poisons the value, so every later
 * lock returns no value.
 */
#include "common/guarded.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ostrel {
namespace {

TEST(Guarded, AnExceptionThroughAHolderPoisonsForGood) {
  Guarded<int> value(1);
  { **value.lock() = 2; }
  EXPECT_EQ(**value.lock(), 2);
  try {
    auto access = value.lock();
    **access = 3;
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(value.lock().has_value());
  EXPECT_FALSE(value.lock().has_value());
}

}  // namespace
}  // namespace ostrel
