// The https-or-loopback rule decides by the parsed scheme and host: user information, look-alike
// hosts and malformed authorities never pass as this machine.
#include <gtest/gtest.h>

#include "update/update_url.hpp"

namespace ostrel::update {
namespace {

struct Case {
  const char* url;
  bool allowed;
};

TEST(UpdateUrl, AllowsHttpsAnywhereAndPlainHttpOnlyToThisMachine) {
  const Case cases[] = {
      // Allowed
      {"https://updates.example/desktop/windows/latest.json", true},
      {"HTTPS://Updates.Example:8443/x?y#z", true},
      {"https://[2001:db8::1]/x", true},
      {"http://127.0.0.1:8123/x", true},
      {"http://localhost/x", true},
      {"HTTP://LOCALHOST:1", true},
      {"http://[::1]:9/x", true},
      {"http://127.0.0.1?x", true},
      // Another scheme, or plain http to another host
      {"http://updates.example/ostrel", false},
      {"ftp://updates.example/x", false},
      {"file:///tmp/ostrel", false},
      {"http://127.0.0.1.evil.example/x", false},
      {"http://localhost.evil.example/x", false},
      {"http://127.0.0.2/x", false},
      {"http://localhost./x", false},
      {"http://[::1].evil.example/x", false},
      {"http://[::1]x/", false},
      // User information: the name before '@' is not the host
      {"http://localhost:x@127.0.0.2:8123/latest.json", false},
      {"http://127.0.0.1:1@updates.example/x", false},
      {"http://localhost:@updates.example/x", false},
      {"http://localhost@updates.example/x", false},
      {"https://user:pass@updates.example/x", false},
      {"http://a@localhost/x", false},
      // Malformed authorities
      {"https://", false},
      {"https:///x", false},
      {"http://localhost:/x", false},
      {"http://localhost:99999/x", false},
      {"http://localhost:8a/x", false},
      {"http://localhost\\@updates.example/x", false},
      {"http://local host/x", false},
      {"http://localhos%74/x", false},
      {"http://[::1/x", false},
      {"updates.example/x", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(check_update_url(c.url).ok(), c.allowed);
  }
}

TEST(UpdateUrl, RefusalsSayWhy) {
  EXPECT_EQ(check_update_url("http://updates.example/x").error(),
            "update addresses must use https: http://updates.example/x");
  EXPECT_EQ(check_update_url("http://localhost:x@127.0.0.2:8123/").error(),
            "update addresses must not hold a user name or password");
}

}  // namespace
}  // namespace ostrel::update
