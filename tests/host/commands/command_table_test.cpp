/*
 * Tests the command table. Commands are registered as sync, async or serial entries, each made of
 * a name, a body, and readers (arg, state, app) that turn the JSON arguments and app state into
 * the body's parameters. dispatch returns false for a name the table does not hold; otherwise it
 * answers through the reply channel, which for async and serial entries happens only when a task
 * queued on the FakeApp runs. The fixture's call() therefore runs the queued tasks before checking
 * for exactly one reply.
 */
#include "commands/command_table.hpp"

#include <gtest/gtest.h>

#include "common/panic.hpp"
#include "support/fake_app.hpp"

namespace ostrel::command {
namespace {

using test::FakeApp;
using test::Replies;

// Counter is registered in the app's states only by the tests that need it; pair looks it up under
// the name "Counter".
struct Counter {
  int value = 0;
};

struct Point {
  int x = 0;
  int y = 0;
};

// A custom reader: its error text appears after the usual "invalid argument" prefix, as the point
// test checks.
Result<Point> read_point(const Json& value) {
  if (!value.is_object() || !value.contains("x") || !value.contains("y")) return make_error("expected struct Point");
  return Point{value["x"].get<int>(), value["y"].get<int>()};
}

class CommandTableTest : public ::testing::Test {
 protected:
  // lane_ is declared before table_, so it is already made when the serial entries receive it. The
  // lambdas capture this and touch calls_ and log_ only when dispatched.
  CommandTableTest()
      : table_({
            sync(
                "take",
                [this](std::uint64_t seq) {
                  ++calls_;
                  return Json(seq);
                },
                arg<std::uint64_t>("seq")),
            sync(
                "pair",
                [](Counter& c, std::string a, bool b) {
                  ++c.value;
                  return Json::array({a, b});
                },
                state<Counter>("Counter"), arg<std::string>("first"), arg<bool>("second")),
            sync(
                "point",
                [](Point p) {
                  return Json::array({p.x, p.y});
                },
                arg<Point>("target", read_point)),
            sync("bytes",
                 [] {
                   return Bytes{1, 2, 3};
                 }),
            sync("fails", []() -> Status { return make_error("本体のメッセージ"); }),
            async(
                "later", [](AppHandle& app) { return Json(app.version()); }, app()),
            async("throws", []() -> Json { throw std::runtime_error("boom"); }),
            serial(
                "lane_push", lane_,
                [this](std::string v) {
                  log_.push_back("push " + v);
                  return Json(nullptr);
                },
                arg<std::string>("v")),
            serial("lane_read", lane_,
                   [this] {
                     log_.push_back("read");
                     return Json(log_.size());
                   }),
            serial("lane_throws", lane_, []() -> Json { throw std::runtime_error("lane boom"); }),
        }) {}

  // dispatch must accept the name. Running the queued tasks lets async and serial entries answer
  // before the single reply is checked.
  Replies call(const std::string& name, const Json& args) {
    Replies replies;
    EXPECT_TRUE(table_.dispatch(app_, name, args, replies.channel()));
    app_.run_tasks();
    EXPECT_EQ(replies.got.size(), 1u) << name;
    return replies;
  }

  FakeApp app_;
  std::shared_ptr<SerialLane> lane_ = std::make_shared<SerialLane>();
  std::vector<std::string> log_;
  Table table_;
  int calls_ = 0;
};

// Only a JSON integer from 0 to 2^64 - 1 is accepted. 1.0 is refused even though it is whole, 2^64
// overflows, and strings, booleans, null, arrays and a missing key are refused.
TEST_F(CommandTableTest, SeqReadsOnlyAsAnUnsigned64BitInteger) {
  struct Case {
    const char* args;
    std::optional<std::uint64_t> expected;  // empty: rejected
  };
  const Case cases[] = {
      {R"({"seq": 0})", 0},
      {R"({"seq": 18446744073709551615})", 18446744073709551615ull},
      {R"({"seq": 7, "extra": "ignored"})", 7},
      {R"({"seq": -1})", {}},
      {R"({"seq": 1.5})", {}},
      {R"({"seq": 1.0})", {}},
      {R"({"seq": 18446744073709551616})", {}},
      {R"({"seq": "5"})", {}},
      {R"({"seq": true})", {}},
      {R"({"seq": null})", {}},
      {R"({"seq": [5]})", {}},
      {R"({})", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // calls_ is reset for each case, so each check sees whether this case alone reached the body.
    calls_ = 0;
    auto replies = call("take", Json::parse(c.args));
    if (c.expected) {
      EXPECT_EQ(replies.json(), Json(*c.expected));
      EXPECT_EQ(calls_, 1);
    } else {
      EXPECT_TRUE(replies.rejection().starts_with("invalid argument `seq` of command take: ")) << replies.rejection();
      EXPECT_EQ(calls_, 0);  // the body never sees a bad argument
    }
  }
}

TEST(ReadU64Test, SignedStorageOfANonNegativeIntegerReads) {
  // A non-negative value stored as a signed integer still reads, and "-0" parses to 0; only a
  // negative value fails.
  EXPECT_EQ(*read_u64(Json(std::int64_t{42})), 42u);
  EXPECT_EQ(*read_u64(Json::parse("-0")), 0u);
  EXPECT_FALSE(read_u64(Json(std::int64_t{-42})).ok());
}

TEST_F(CommandTableTest, ArgumentErrorsNameTheCommandAndKeyAndSayWhy) {
  // Counter is registered first, so these failures come from the arguments and not from the
  // missing state.
  app_.states().manage(std::make_shared<Counter>());
  // Arguments are read in declaration order, so when both are bad only first is named. A
  // non-object such as [] reads as a missing key.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"second": true})", "invalid argument `first` of command pair: the key is missing"},
      {R"({"first": null, "second": true})", "invalid argument `first` of command pair: the value is null"},
      {R"({"first": 1, "second": true})", "invalid argument `first` of command pair: expected a string, got a number"},
      {R"({"first": "a", "second": 1})", "invalid argument `second` of command pair: expected a boolean, got a number"},
      {R"({"first": "a", "second": "true"})",
       "invalid argument `second` of command pair: expected a boolean, got a string"},
      {R"({})", "invalid argument `first` of command pair: the key is missing"},  // read in order
      {R"([])", "invalid argument `first` of command pair: the key is missing"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args);
    EXPECT_EQ(call("pair", Json::parse(args)).rejection(), message);
  }
  // No rejected call reached the body, so the counter is untouched. The valid call below, with its
  // keys out of order and an extra key, runs the body once.
  EXPECT_EQ(app_.states().get<Counter>()->value, 0);
  EXPECT_EQ(call("pair", Json::parse(R"({"second": false, "first": "a", "third": 3})")).json(),
            Json::parse(R"(["a", false])"));
  EXPECT_EQ(app_.states().get<Counter>()->value, 1);
}

TEST_F(CommandTableTest, MissingStateIsReportedBeforeAnyArgument) {
  // Counter is not registered in this test. The state error wins even though first is also
  // missing.
  EXPECT_EQ(call("pair", Json::object()).rejection(), "command pair: state Counter is not registered yet");
}

TEST_F(CommandTableTest, CustomReaderErrorsAreWrappedLikeOtherArgumentErrors) {
  EXPECT_EQ(call("point", Json::parse(R"({"target": {"x": 1}})")).rejection(),
            "invalid argument `target` of command point: expected struct Point");
  EXPECT_EQ(call("point", Json::parse(R"({"target": {"x": 1, "y": 2}})")).json(), Json::parse("[1, 2]"));
}

TEST_F(CommandTableTest, RepliesCarryBytesJsonOrTheBodyMessage) {
  auto bytes = call("bytes", Json::object());
  EXPECT_EQ(std::get<Bytes>(bytes.got.at(0).value()), (Bytes{1, 2, 3}));
  EXPECT_EQ(call("fails", Json::object()).rejection(), "本体のメッセージ");
}

TEST_F(CommandTableTest, UnknownAndMiscasedNamesAreLeftToTheShell) {
  // Names must match exactly: case changes, a trailing space and the empty name all miss, and none
  // of them queue a task.
  for (const char* name : {"unbuilt", "Take", "TAKE", "take ", "", "nothing"}) {
    SCOPED_TRACE(name);
    Replies replies;
    EXPECT_FALSE(table_.dispatch(app_, name, Json::object(), replies.channel()));
    EXPECT_TRUE(replies.got.empty());
  }
  EXPECT_TRUE(app_.tasks.empty());
}

TEST_F(CommandTableTest, AsyncCommandsAnswerFromTheirTask) {
  Replies replies;
  ASSERT_TRUE(table_.dispatch(app_, "later", Json::object(), replies.channel()));
  EXPECT_TRUE(replies.got.empty());
  ASSERT_EQ(app_.tasks.size(), 1u);
  app_.run_tasks();
  ASSERT_EQ(replies.got.size(), 1u);
  EXPECT_EQ(replies.json(), Json("0.1.1"));
}

TEST_F(CommandTableTest, AnAsyncTaskThatThrowsIsReportedOnceAndRejected) {
  std::vector<panic::Info> reported;
  // The test's hook collects the panic reports, and the previous hook is put back afterwards.
  auto previous = panic::take_hook();
  panic::set_hook([&](const panic::Info& info) { reported.push_back(info); });
  auto replies = call("throws", Json::object());
  panic::set_hook(previous);
  // The caller gets a fixed rejection naming the command; the exception text goes only to the
  // panic report.
  EXPECT_EQ(replies.rejection(), "command throws ended abnormally");
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].location, "command throws");
  EXPECT_EQ(reported[0].message, "boom");
}

TEST_F(CommandTableTest, SerialCommandsLeaveTheCallerAndRunOneAfterAnotherInOrder) {
  std::vector<Replies> replies(5);
  ASSERT_TRUE(table_.dispatch(app_, "lane_push", Json{{"v", "a"}}, replies[0].channel()));
  ASSERT_TRUE(table_.dispatch(app_, "lane_throws", Json::object(), replies[1].channel()));
  ASSERT_TRUE(table_.dispatch(app_, "lane_read", Json::object(), replies[2].channel()));
  ASSERT_TRUE(table_.dispatch(app_, "lane_push", Json::object(), replies[3].channel()));  // no "v"
  for (const auto& r : replies) EXPECT_TRUE(r.got.empty());
  // One drain for the whole lane, however many calls wait on it.
  ASSERT_EQ(app_.tasks.size(), 1u);

  auto previous = panic::take_hook();
  panic::set_hook([](const panic::Info&) {});
  // The drain task is taken off the queue but not yet run, so the next dispatch finds a drain
  // already pending for the lane.
  auto drain = std::move(app_.tasks.front());
  app_.tasks.pop_front();
  // A call that arrives while the lane drains is taken by the same drain, after the others.
  ASSERT_TRUE(table_.dispatch(app_, "lane_push", Json{{"v", "b"}}, replies[4].channel()));
  EXPECT_TRUE(app_.tasks.empty());
  drain();
  panic::set_hook(previous);

  for (const auto& r : replies) ASSERT_EQ(r.got.size(), 1u);
  EXPECT_EQ(replies[0].json(), Json(nullptr));
  // A throwing body rejects only its own call, and the drain goes on to the next call.
  EXPECT_EQ(replies[1].rejection(), "command lane_throws ended abnormally");
  // read runs after only push a, so log_ holds two entries.
  EXPECT_EQ(replies[2].json(), Json(2));
  // Without v, the push is rejected by its argument reader, and its body never logs.
  EXPECT_NE(replies[3].rejection().find("v"), std::string::npos);
  EXPECT_EQ(log_, (std::vector<std::string>{"push a", "read", "push b"}));

  // Once drained, the next call starts a new drain.
  Replies later;
  ASSERT_TRUE(table_.dispatch(app_, "lane_read", Json::object(), later.channel()));
  ASSERT_EQ(app_.tasks.size(), 1u);
  app_.run_tasks();
  // log_ now holds push a, read, push b and this read: 4 entries.
  EXPECT_EQ(later.json(), Json(4));
}

}  // namespace
}  // namespace ostrel::command
