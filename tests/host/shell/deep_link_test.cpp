/*
 * Tests recognising text as a deep link of a configured scheme, and picking such a link out of a
 * process's argument list.
 */
#include "shell/deep_link.hpp"

#include <gtest/gtest.h>

namespace ostrel::shell {
namespace {

// The only scheme the cases accept.
const std::vector<std::string> kSchemes{"us.tamsor.desktop"};

TEST(DeepLinkTest, ReadsOnlyAbsoluteUrlsOfTheConfiguredScheme) {
  struct Case {
    const char* text;
    bool link;
  };
  // Accepted: the scheme in any case, surrounding whitespace, with or without an authority, even
  // nothing after the colon. Refused: a port above 65535, a space in the host, an empty host with
  // a port, other schemes including a longer one that starts with this scheme, relative paths, the
  // scheme without a colon, and an empty scheme.
  const Case cases[] = {
      {"us.tamsor.desktop:/auth/callback?code=abc&state=x", true},
      {"US.Tamsor.Desktop:/auth/callback", true},  // schemes compare without case
      {"us.tamsor.desktop://auth/callback", true},
      {"us.tamsor.desktop://host:8080/x", true},
      {"us.tamsor.desktop:", true},
      {"  us.tamsor.desktop:/x  ", true},
      {"us.tamsor.desktop://host:99999/x", false},  // port out of range
      {"us.tamsor.desktop://ho st/x", false},
      {"us.tamsor.desktop://:80/x", false},
      {"https://example.com/", false},
      {"us.tamsor.desktopx:/x", false},
      {"/auth/callback", false},
      {"us.tamsor.desktop", false},
      {"", false},
      {":/x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_deep_link(c.text, kSchemes), c.link);
  }
}

// A link counts only as the second argument with nothing after it; the first argument is the
// program and is skipped.
TEST(DeepLinkTest, TakesALinkOnlyWhenItIsTheOneArgument) {
  const std::string link = "us.tamsor.desktop:/auth/callback?code=1";
  EXPECT_EQ(deep_link_from_arguments({"ostrel", link}, kSchemes), link);
  // Surrounding whitespace, including the trailing newline, is trimmed from the returned link.
  EXPECT_EQ(deep_link_from_arguments({"ostrel", " " + link + "\n"}, kSchemes), link);
  // Only the scheme is lower-cased; the rest is handed on as given.
  EXPECT_EQ(deep_link_from_arguments({"ostrel", "US.Tamsor.DESKTOP:/Auth/Callback?Code=1"}, kSchemes),
            "us.tamsor.desktop:/Auth/Callback?Code=1");
  EXPECT_EQ(deep_link_from_arguments({"ostrel"}, kSchemes), std::nullopt);
  EXPECT_EQ(deep_link_from_arguments({"ostrel", link, "--other"}, kSchemes), std::nullopt);
  EXPECT_EQ(deep_link_from_arguments({"ostrel", "https://example.com"}, kSchemes), std::nullopt);
  EXPECT_EQ(deep_link_from_arguments({}, kSchemes), std::nullopt);
}

}  // namespace
}  // namespace ostrel::shell
