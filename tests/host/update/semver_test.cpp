#include "update/semver.hpp"

#include <gtest/gtest.h>

namespace ostrel::update {
namespace {

std::strong_ordering cmp(const char* a, const char* b) {
  auto x = parse_semver(a);
  auto y = parse_semver(b);
  EXPECT_TRUE(x && y) << a << " / " << b;
  return compare(*x, *y);
}

TEST(SemVer, OrdersByPrecedence) {
  struct Case {
    const char* lower;
    const char* higher;
  };
  // Numeric fields compare as numbers, pre-releases rank below their release, and numeric
  // pre-release identifiers below alphanumeric ones.
  for (const Case& c :
       {Case{"0.1.1", "0.2.0"}, Case{"0.9.0", "0.10.0"}, Case{"1.2.3", "2.0.0"}, Case{"1.0.0-rc.1", "1.0.0"},
        Case{"1.0.0-alpha", "1.0.0-alpha.1"}, Case{"1.0.0-alpha.1", "1.0.0-alpha.beta"},
        Case{"1.0.0-beta.2", "1.0.0-beta.11"}, Case{"1.0.0-beta", "1.0.0-rc.1"}}) {
    EXPECT_EQ(cmp(c.lower, c.higher), std::strong_ordering::less) << c.lower << " < " << c.higher;
    EXPECT_EQ(cmp(c.higher, c.lower), std::strong_ordering::greater) << c.higher << " > " << c.lower;
  }
}

TEST(SemVer, BuildDataAndLeadingVDoNotCount) {
  EXPECT_EQ(cmp("1.0.0+build.7", "1.0.0"), std::strong_ordering::equal);
  EXPECT_EQ(cmp("v1.0.0", "1.0.0"), std::strong_ordering::equal);
}

TEST(SemVer, RejectsMalformedVersions) {
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3-a..b", "1.2.3+",
                          " 1.2.3", "1.2.-3", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_semver(bad)) << '"' << bad << '"';
  }
}

}  // namespace
}  // namespace ostrel::update
