/*
 * Checks the exact JSON text of the bridge's reply and event messages, the base64 encoder that
 * byte replies use for every padding length, and that a reply is still produced when a string
 * value holds invalid UTF-8.
 */
#include "shell/bridge_messages.hpp"

#include <gtest/gtest.h>

namespace ostrel::shell {
namespace {

TEST(BridgeMessagesTest, CarriesTheShapesThePageReads) {
  EXPECT_EQ(reply_value_message(7, Json::parse(R"({"a":[1,null]})")),
            R"({"kind":"reply","id":7,"ok":true,"value":{"a":[1,null]}})");
  // A null pointer becomes a JSON null, and the value member is still written.
  EXPECT_EQ(reply_value_message(1, nullptr), R"({"kind":"reply","id":1,"ok":true,"value":null})");
  EXPECT_EQ(reply_error_message(2, "好みを更新できません"),
            R"({"kind":"reply","id":2,"ok":false,"error":"好みを更新できません"})");
  // The bytes 0xff 0xd8 0xff form one whole 3-byte group, so they encode to exactly four
  // characters with no padding.
  EXPECT_EQ(reply_bytes_message(3, {0xff, 0xd8, 0xff}), R"({"kind":"reply","id":3,"ok":true,"bytes":"/9j/"})");
  EXPECT_EQ(event_message("ostrel://frame-failed", Json{{"reason", "x"}}),
            R"({"kind":"event","event":"ostrel://frame-failed","payload":{"reason":"x"}})");
}

TEST(BridgeMessagesTest, Base64PadsEveryTailLength) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* text;
  };
  const Case cases[] = {
      {{}, ""},
      {{'f'}, "Zg=="},
      {{'f', 'o'}, "Zm8="},
      {{'f', 'o', 'o'}, "Zm9v"},
      {{'f', 'o', 'o', 'b'}, "Zm9vYg=="},
      {{0x00, 0xff, 0xfe, 0x80}, "AP/+gA=="},
  };
  // One leftover byte gets two '=' and two leftover bytes get one; lengths of zero or three get
  // none.
  for (const auto& c : cases) EXPECT_EQ(base64_encode(c.bytes), c.text);
}

TEST(BridgeMessagesTest, InvalidUtf8FromABodyDoesNotBreakTheReply) {
  const std::string text = reply_value_message(4, std::string("a\xff") + "b");
  // Only checks that the reply around the bad byte survives; how that byte is rendered is left
  // open.
  EXPECT_NE(text.find(R"("id":4)"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::shell
