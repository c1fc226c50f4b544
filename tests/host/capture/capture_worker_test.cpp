// The capture worker's timing, refusals, events and frame slot, on fake time and a fake desktop.
#include <gtest/gtest.h>

#include "capture/session/capture_worker.hpp"
#include "capture_fakes.hpp"

namespace ostrel::capture {
namespace {

using namespace std::chrono_literals;
using test::FakeClock;
using test::FakePlatform;
using test::ReadOutcome;
using test::RecordingApp;

struct WorkerFixture : testing::Test {
  std::shared_ptr<FakeClock> clock;
  std::shared_ptr<FakePlatform> platform;
  std::atomic<std::uint64_t> seq{8};  // an earlier worker used up to 7
  RecordingApp app;
  const TargetRef target = TargetRef::window("ed", "Ed", "doc");

  void make(std::chrono::nanoseconds park_at) {
    clock = std::make_shared<FakeClock>(park_at);
    platform = std::make_shared<FakePlatform>(clock);
    platform->windows = {{"ed", "Ed", "doc", 42}};
    platform->monitors = {{"DP-1", {0, 0, 1920, 1080}, true}};
  }
  WorkerServices services() { return test::fake_services(platform, clock, &seq); }
};

std::vector<std::string> names(const std::vector<test::Event>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.name);
  return out;
}

TEST_F(WorkerFixture, TimelineOfAttemptsAndRefusals) {
  make(45s);
  platform->script = {{ReadOutcome::frame, 0ns},
                      {ReadOutcome::none},
                      {ReadOutcome::frame, 2s},
                      {ReadOutcome::frame, 2s + 1ns},
                      {ReadOutcome::error, 0ns, "フレームを読めません: BadMatch (X error 8)"}};
  auto worker = spawn_capture_worker(app, target, services());
  ASSERT_TRUE(worker.ok()) << worker.error();
  ASSERT_TRUE(clock->wait_until_parked());
  const auto events = app.events();
  worker->stop();

  // One attempt every 10 s from the start of the previous one, the first at once; a 2.5 s wait
  // does not push the next attempt back.
  EXPECT_EQ(platform->read_times, (std::vector<std::chrono::nanoseconds>{0s, 10s, 20s, 30s, 40s}));
  EXPECT_EQ(platform->intervals, (std::vector<std::chrono::nanoseconds>{10s}));
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].payload.dump(), R"({"capturable":true,"targetLabel":"doc（ed）","reason":null})");
  EXPECT_EQ(events[0].name, "ostrel://capture-state");

  EXPECT_EQ(events[1].name, "ostrel://frame-ready");
  EXPECT_EQ(events[1].payload["seq"], 8);
  EXPECT_EQ(events[1].payload["width"], 8);
  EXPECT_EQ(events[1].payload["height"], 6);
  EXPECT_EQ(events[1].payload["ageMs"], 0);
  EXPECT_GT(events[1].payload["bytes"].get<std::uint64_t>(), 0u);
  EXPECT_EQ(events[1].payload["capturedAt"].get<std::string>().size(),
            std::string("2025-12-06T05:46:40.000+00:00").size());

  EXPECT_EQ(events[2].payload.dump(), R"({"reason":"画面が取得できませんでした（最小化・ロック中の可能性）"})");
  // Exactly 2 s old is accepted; the failed attempt used up 9.
  EXPECT_EQ(events[3].payload["seq"], 10);
  EXPECT_EQ(events[3].payload["ageMs"], 2000);
  EXPECT_EQ(events[4].payload.dump(), R"({"reason":"画面が古いため送りません（2000 ms 前のもの）"})");
  EXPECT_EQ(events[5].payload.dump(), R"j({"reason":"フレームを読めません: BadMatch (X error 8)"})j");
  EXPECT_EQ(seq.load(), 13u);

  // Sleeps stay between 50 ms and 1 s.
  for (auto s : clock->sleeps()) {
    EXPECT_GE(s, 50ms);
    EXPECT_LE(s, 1s);
  }
}

TEST_F(WorkerFixture, NewestFrameReplacesUntakenOneAndGoesWithTheWorker) {
  make(15s);
  auto worker = spawn_capture_worker(app, target, services());
  ASSERT_TRUE(worker.ok());
  ASSERT_TRUE(clock->wait_until_parked());
  {
    auto slot = worker->latest_frame().lock();
    ASSERT_TRUE(slot && **slot);
    EXPECT_EQ((**slot)->seq, 9u);
    EXPECT_EQ((**slot)->jpeg[0], 0xFF);
  }
  worker->stop();
  EXPECT_FALSE(**worker->latest_frame().lock());
  // Stopped while sleeping: no event after the two frames.
  EXPECT_EQ(names(app.events()),
            (std::vector<std::string>{"ostrel://capture-state", "ostrel://frame-ready", "ostrel://frame-ready"}));
}

TEST_F(WorkerFixture, TargetGoneEndsTheWorkerWithItsEvent) {
  make(1h);
  platform->alive_checks_before_gone = 3;
  auto worker = spawn_capture_worker(app, target, services());
  ASSERT_TRUE(worker.ok());
  const auto events = app.wait_for_events(3);
  worker->stop();  // joins a thread that has ended by itself
  ASSERT_EQ(app.events().size(), 3u);
  EXPECT_EQ(events[2].payload.dump(),
            R"({"capturable":false,"targetLabel":"doc（ed）","reason":"対象が閉じられました"})");
  EXPECT_FALSE(**worker->latest_frame().lock());
}

TEST_F(WorkerFixture, StartFailures) {
  make(1h);
  // Resolution fails when spawning: the text, no event, no thread.
  auto missing = spawn_capture_worker(app, TargetRef::monitor("HDMI-9"), services());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "モニタ HDMI-9 が見つかりません");
  EXPECT_TRUE(platform->created.empty());

  // The window goes between the check and the thread's own resolution.
  platform->desktops_before_windows_vanish = 1;
  auto vanished = spawn_capture_worker(app, target, services());
  ASSERT_TRUE(vanished.ok());
  auto events = app.wait_for_events(1);
  vanished->stop();
  EXPECT_EQ(events[0].payload.dump(),
            R"({"capturable":false,"targetLabel":"doc（ed）","reason":"ed のウィンドウが見つかりません"})");

  // The capture cannot be created.
  app.clear();
  platform->create_error = "対象を開けません: BadWindow (X error 3)";
  auto failed = spawn_capture_worker(app, TargetRef::monitor("DP-1"), services());
  ASSERT_TRUE(failed.ok());
  events = app.wait_for_events(1);
  failed->stop();
  ASSERT_EQ(app.events().size(), 1u);
  EXPECT_EQ(
      events[0].payload.dump(),
      R"j({"capturable":false,"targetLabel":"画面全体（DP-1）","reason":"対象を開けません: BadWindow (X error 3)"})j");
}

TEST(CapturedAt, LocalTimeWithOffsetAndMilliseconds) {
  const char* saved = std::getenv("TZ");
  const std::string saved_tz = saved ? saved : "";
  const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'765'000'000'042));
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(rfc3339_local_millis(when), "2025-12-06T05:46:40.042+00:00");
  setenv("TZ", "JST-9", 1);
  tzset();
  EXPECT_EQ(rfc3339_local_millis(when), "2025-12-06T14:46:40.042+09:00");
  setenv("TZ", "<-0330>3:30", 1);
  tzset();
  EXPECT_EQ(rfc3339_local_millis(when), "2025-12-06T02:16:40.042-03:30");
  if (saved) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(FrameSequence, ProcessWideCounterStartsAtOne) {
  // No other test in this executable takes from the process-wide counter.
  EXPECT_EQ(next_frame_seq().load(), 1u);
}

}  // namespace
}  // namespace ostrel::capture
