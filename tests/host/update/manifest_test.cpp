#include "update/manifest.hpp"

#include <gtest/gtest.h>

#include "support/hostile_json.hpp"

namespace ostrel::update {
namespace {

std::string manifest(const std::string& version, const std::string& url = "https://updates.example/ostrel") {
  return R"({"version":")" + version + R"(","notes":"Fixes","pub_date":"2026-12-01T09:00:00Z",)" +
         R"("platforms":{"linux-x86_64":{"url":")" + url + R"(","signature":"c2ln"}}})";
}

TEST(Manifest, OffersOnlyANewerRelease) {
  struct Case {
    const char* offered;
    bool offer;
  };
  for (const Case& c : {Case{"0.2.0", true}, Case{"0.1.2", true}, Case{"0.1.1", false}, Case{"0.1.0", false},
                        Case{"0.1.1-rc.1", false}, Case{"0.1.1+rebuild", false}}) {
    auto m = parse_manifest(manifest(c.offered));
    ASSERT_TRUE(m) << m.error();
    auto offer = find_offer(*m, "0.1.1");
    ASSERT_TRUE(offer) << offer.error();
    EXPECT_EQ(offer->has_value(), c.offer) << c.offered;
  }
}

TEST(Manifest, OfferCarriesThisPlatformsPackage) {
  auto m = parse_manifest(manifest("1.0.0"));
  ASSERT_TRUE(m);
  auto offer = find_offer(*m, "0.1.1");
  ASSERT_TRUE(offer && offer->has_value());
  const Offer& o = **offer;
  EXPECT_EQ(o.version, "1.0.0");
  EXPECT_EQ(o.notes, "Fixes");
  EXPECT_EQ(o.pub_date, "2026-12-01T09:00:00Z");
  EXPECT_EQ(o.package.url, "https://updates.example/ostrel");
  EXPECT_EQ(o.package.signature, "c2ln");

  auto elsewhere = find_offer(*m, "0.1.1", "windows-x86_64");
  ASSERT_FALSE(elsewhere);
  EXPECT_NE(elsewhere.error().find("windows-x86_64"), std::string::npos);
}

TEST(Manifest, RefusesUnreadableManifests) {
  for (const char* bad : {
           "",
           "[]",
           "{\"version\":\"1.0.0\"}",
           "{\"version\":\"1.0\",\"platforms\":{}}",
           "{\"version\":1,\"platforms\":{}}",
           "{\"version\":\"1.0.0\",\"version\":\"2.0.0\",\"platforms\":{}}",
           "{\"version\":\"1.0.0\",\"platforms\":{\"linux-x86_64\":{\"url\":\"https://a/b\"}}}",
           "{\"version\":\"1.0.0\",\"platforms\":{\"linux-x86_64\":\"https://a/b\"}}",
           "{\"version\":\"1.0.0\",\"notes\":3,\"platforms\":{}}",
           "\xEF\xBB\xBF{\"version\":\"1.0.0\",\"platforms\":{}}",
       }) {
    EXPECT_FALSE(parse_manifest(bad)) << bad;
  }
  // Optional members may be absent or null; unknown ones are ignored.
  EXPECT_TRUE(parse_manifest(R"({"version":"1.0.0","notes":null,"extra":1,"platforms":{}})"));
}

TEST(Manifest, PackageAddressMustBeHttpsOrThisMachine) {
  for (const char* url : {"http://updates.example/ostrel", "ftp://updates.example/x", "file:///tmp/ostrel",
                          "http://127.0.0.1.evil.example/x", "https://", "http://localhost:x@127.0.0.2:1/x"}) {
    auto m = parse_manifest(manifest("1.0.0", url));
    ASSERT_TRUE(m);
    EXPECT_FALSE(find_offer(*m, "0.1.1")) << url;
  }
}

TEST(Manifest, HostileManifestsAreRefusedOrReadWithoutHarm) {
  const std::string members = R"("version":"1.0.0","platforms":{})";
  const std::pair<std::string, bool> cases[] = {
      {test::deep_member_then(members), false},          {test::many_keys_then(members), true},
      {test::colliding_keys_then(members), true},        {test::nul_then_garbage(members), false},
      {test::repeated_ignored_key_then(members), false},
  };
  for (const auto& [text, readable] : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    EXPECT_EQ(parse_manifest(text).ok(), readable);
  }
}

}  // namespace
}  // namespace ostrel::update
