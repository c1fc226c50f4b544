/*
 * Checks redact_address, which rewrites an address before it is logged. Values of secret
 * parameters become [redacted], dotted three-part tokens at a word boundary become [token], and
 * e-mail addresses become [email]. Results longer than kMaxLoggedAddressCodePoints are cut and end
 * with an ellipsis, and the cut comes after redaction.
 */
#include "logs/address_redaction.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ostrel::logs {
namespace {

TEST(AddressRedactionTest, FollowsThePagesRules) {
  struct Case {
    const char* name;
    const char* address;
    const char* expected;
  };
  // Parameter names match in any case but only as whole names, so "codex" stays while
  // "code_verifier" is hidden, and the name keeps its original case. An empty value is still
  // marked.
  const Case cases[] = {
      // Nothing to hide.
      {"plain", "https://site.example/plans?x=1#top", "https://site.example/plans?x=1#top"},
      {"about", "about:blank", "about:blank"},
      // Secret parameters, after ?, & or #, in any case; others keep their values.
      {"code and state", "us.tamsor.desktop:/auth/callback?code=abc&state=xyz&lang=ja",
       "us.tamsor.desktop:/auth/callback?code=[redacted]&state=[redacted]&lang=ja"},
      {"fragment token", "https://x.example/#access_token=s3cret&id_token=t",
       "https://x.example/#access_token=[redacted]&id_token=[redacted]"},
      {"case kept", "https://x.example/?PassWord=hunter2", "https://x.example/?PassWord=[redacted]"},
      {"longer name is another", "https://x.example/?codex=1&code_verifier=v",
       "https://x.example/?codex=1&code_verifier=[redacted]"},
      {"empty value", "https://x.example/?token=&join_request=j",
       "https://x.example/?token=[redacted]&join_request=[redacted]"},
      {"refresh token", "ostrel://other/?refresh_token=r#x", "ostrel://other/?refresh_token=[redacted]#x"},
      // Tokens need a word boundary before them.
      {"token in path", "https://x.example/eyJhbGc.eyJzdWI.sig/next", "https://x.example/[token]/next"},
      {"inside a word", "https://x.example/keyJa.b.c", "https://x.example/keyJa.b.c"},
      {"two parts only", "https://x.example/eyJa.b", "https://x.example/eyJa.b"},
      // E-mail addresses, with the longest domain.
      {"mailto", "mailto:support@site.example?subject=Hi", "mailto:[email]?subject=Hi"},
      {"in a path", "https://x.example/u/first.last+tag@mail.example.co.jp/x", "https://x.example/u/[email]/x"},
      {"no top-level domain", "https://user@host/x", "https://user@host/x"},
      {"second at sign", "data:text/plain,a@b@c.example", "data:text/plain,a@[email]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(redact_address(c.address), c.expected);
  }
}

TEST(AddressRedactionTest, CutsLongAddressesAfterRedaction) {
  const std::string head = "data:text/plain,";
  // This text is exactly the limit, all ASCII, so bytes equal code points and it stays whole.
  const std::string exact = head + std::string(kMaxLoggedAddressCodePoints - head.size(), 'a');
  EXPECT_EQ(redact_address(exact), exact);

  // A secret that straddles the cut is replaced before the cut.
  const std::string filler(kMaxLoggedAddressCodePoints - 10, 'a');
  // The prefix and filler together fill exactly the limit, so "?code=" and its value lie beyond
  // the cut.
  const std::string secret = "https://x/" + filler + "?code=" + std::string(100, 's');
  const std::string cut = redact_address(secret);
  // Searching from index 10 skips the "s" in "https".
  EXPECT_EQ(cut.find('s', 10), std::string::npos);
  EXPECT_TRUE(cut.ends_with("…"));
  // A cut result is the limit's worth of ASCII plus the bytes of the ellipsis, which is three in
  // UTF-8.
  EXPECT_EQ(redact_address(head + std::string(kMaxLoggedAddressCodePoints, 'b')).size(),
            kMaxLoggedAddressCodePoints + std::string("…").size());
}

}  // namespace
}  // namespace ostrel::logs
