// The screen_ command bodies over a fake desktop, with real worker threads on fake time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "capture/capture_fakes.hpp"
#include "screen_share/screen_commands.hpp"

namespace ostrel::screen_share {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Each test gets a fresh temporary folder for the settings file and a state loaded from it. The
// fake services share one fake clock, one fake platform and one frame counter. The fake platform
// lists one monitor, DP-1, and one window.
struct CommandsFixture : testing::Test {
  fs::path dir;
  std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(15s);  // two frames, then idle
  std::shared_ptr<test::FakePlatform> platform = std::make_shared<test::FakePlatform>(clock);
  // Frame numbers start at 1, and the counter is passed by address to every state this fixture
  // loads.
  std::atomic<std::uint64_t> seq{1};
  test::RecordingApp app;
  std::shared_ptr<ScreenShareState> state;
  const TargetRef monitor = TargetRef::monitor("DP-1");

  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/ostrel-screen-XXXXXX";
    dir = ::mkdtemp(pattern);
    platform->monitors = {{"DP-1", {0, 0, 1920, 1080}, true}};
    platform->windows = {{"ed", "Ed", "doc", 42}};
    state = load(dir);
  }
  void TearDown() override {
    state.reset();
    fs::remove_all(dir);
  }
  std::shared_ptr<ScreenShareState> load(const fs::path& folder) {
    return load_screen_share_state_from(folder, test::fake_services(platform, clock, &seq));
  }
  // The target is set before sharing is enabled. An ASSERT inside a helper only returns from the
  // helper, so the calling test carries on after a failure here.
  void enable_with(const TargetRef& target) {
    ASSERT_TRUE(screen_set_target(app, *state, target).ok());
    ASSERT_TRUE(screen_set_enabled(*state, true).ok());
  }
};

// Enabling first checks platform support, then capture permission. An allowed platform needs no
// request. A refused one makes one access request per attempt, and a refusal turns sharing off
// with declined set instead of returning an error.
TEST_F(CommandsFixture, EnablingFollowsTheCaptureConsent) {
  platform->supported = false;
  auto unsupported = screen_set_enabled(*state, true);
  ASSERT_FALSE(unsupported.ok());
  EXPECT_EQ(unsupported.error(), "この環境では画面を取得できません");
  // The unsupported error leaves the settings exactly at their defaults.
  EXPECT_EQ(state->snapshot(), Settings{});

  platform->supported = true;
  auto allowed = screen_set_enabled(*state, true);
  ASSERT_TRUE(allowed.ok());
  EXPECT_EQ(allowed->dump(),
            R"({"enabled":true,"targetLabel":null,"hasTarget":false,"declined":false,"hasPermission":true})");
  EXPECT_EQ(platform->access_requests, 0);

  platform->allowed = false;
  platform->grant_on_request = false;
  auto refused = screen_set_enabled(*state, true);
  ASSERT_TRUE(refused.ok());
  EXPECT_EQ(refused->dump(),
            R"({"enabled":false,"targetLabel":null,"hasTarget":false,"declined":true,"hasPermission":false})");

  platform->grant_on_request = true;
  auto granted = screen_set_enabled(*state, true);
  ASSERT_TRUE(granted.ok());
  EXPECT_EQ((*granted)["enabled"], true);
  EXPECT_EQ((*granted)["declined"], false);
  // Two requests were made: one by the refused attempt and one by the granted attempt.
  EXPECT_EQ(platform->access_requests, 2);
}

// Start checks that sharing is enabled, then that a target is chosen, then that the platform can
// resolve that target. A failure at any of these steps raises no event and leaves the capture slot
// empty.
TEST_F(CommandsFixture, StartNeedsEnabledSharingAndATarget) {
  auto disabled = screen_start(app, *state);
  ASSERT_TRUE(screen_set_target(app, *state, monitor).ok());
  auto still_disabled = screen_start(app, *state);
  EXPECT_EQ(disabled.error(), "設定が有効ではありません");
  EXPECT_EQ(still_disabled.error(), "設定が有効ではありません");

  // A separate subfolder gives a state with no target saved.
  auto fresh = load(dir / "other");
  ASSERT_TRUE(screen_set_enabled(*fresh, true).ok());
  EXPECT_EQ(screen_start(app, *fresh).error(), "対象が選ばれていません");

  ASSERT_TRUE(screen_set_target(app, *fresh, TargetRef::monitor("gone")).ok());
  EXPECT_EQ(screen_start(app, *fresh).error(), "モニタ gone が見つかりません");
  EXPECT_TRUE(app.events().empty());
  // Dereferencing the lock guard and then its value tells whether the capture slot holds a worker.
  EXPECT_FALSE(**fresh->capture().lock());
}

// The fake clock lets the worker take two frames and then park, giving three events; the second
// and third carry frame numbers. Only the newest frame is kept, and taking it removes it, so each
// number can be taken at most once.
TEST_F(CommandsFixture, FramesAreHandedOutOnceByTheirNumber) {
  enable_with(monitor);
  ASSERT_TRUE(screen_start(app, *state).ok());
  ASSERT_TRUE(clock->wait_until_parked());
  const auto events = app.events();
  ASSERT_EQ(events.size(), 3u);
  const auto first = events[1].payload["seq"].get<std::uint64_t>();
  const auto second = events[2].payload["seq"].get<std::uint64_t>();
  ASSERT_GT(second, first);

  EXPECT_EQ(screen_take_frame(*state, first).error(), "その画像はもうありません");  // replaced by the newer one
  auto bytes = screen_take_frame(*state, second);
  ASSERT_TRUE(bytes.ok());
  // The byte count announced in the frame event matches the bytes actually handed out.
  EXPECT_EQ(bytes->size(), events[2].payload["bytes"].get<std::uint64_t>());
  EXPECT_EQ(screen_take_frame(*state, second).error(), "その画像はもうありません");

  // Declining keeps the worker; a second start starts nothing new.
  ASSERT_TRUE(screen_decline(*state).ok());
  EXPECT_TRUE(**state->capture().lock());
  ASSERT_TRUE(screen_set_enabled(*state, true).ok());
  EXPECT_TRUE(screen_start(app, *state).ok());
  // Still one capture created: start with a worker already registered does not create another.
  EXPECT_EQ(platform->created.size(), 1u);

  // screen_stop returns JSON null. After it, frame requests report that nothing is being captured.
  EXPECT_TRUE(screen_stop(*state).is_null());
  EXPECT_EQ(screen_take_frame(*state, second).error(), "撮影していません");
  EXPECT_EQ(app.events().size(), 3u);  // a stop on request raises nothing
}

// Changing the target while a worker runs stops that worker and starts one for the new target.
// This raises a not-capturable event with the switching reason, then a capturable event, then the
// new worker's first frame.
TEST_F(CommandsFixture, SwitchingTargetRestartsARegisteredWorker) {
  enable_with(monitor);
  ASSERT_TRUE(screen_start(app, *state).ok());
  ASSERT_TRUE(clock->wait_until_parked());
  // Dropping the first worker's events makes the indexes below count from the switch.
  app.clear();

  const auto window = TargetRef::window("ed", "Ed", "doc");
  auto view = screen_set_target(app, *state, window);
  ASSERT_TRUE(view.ok());
  EXPECT_EQ((*view)["targetLabel"], "doc（ed）");
  const auto events = app.wait_for_events(3);  // the new worker's first frame comes third
  EXPECT_EQ(events[0].payload.dump(),
            R"({"capturable":false,"targetLabel":"doc（ed）","reason":"対象を切り替えています"})");
  EXPECT_EQ(events[1].payload.dump(), R"({"capturable":true,"targetLabel":"doc（ed）","reason":null})");
  ASSERT_EQ(platform->created.size(), 2u);
  // 42 is the handle the fake platform lists for the ed window, so the new worker was created for
  // the resolved window.
  EXPECT_EQ(platform->created[1].window, 42u);

  // A target that cannot be resolved: the old worker is stopped, both events name the new target.
  app.clear();
  // The unresolvable target is still saved. Its error is both returned and raised as the reason of
  // the second event.
  auto missing = screen_set_target(app, *state, TargetRef::monitor("HDMI-2"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "モニタ HDMI-2 が見つかりません");
  const auto failed = app.events();
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[1].payload["reason"], "モニタ HDMI-2 が見つかりません");
  EXPECT_FALSE(**state->capture().lock());
  EXPECT_EQ(state->snapshot().target, TargetRef::monitor("HDMI-2"));
}

// A count of 0 makes the window count as closed at the first check, so the worker ends by itself
// with the closed reason. It stays registered: a new start creates nothing, and no frame can be
// taken until screen_stop empties the slot. After that, -1 lets the next worker report capturable.
TEST_F(CommandsFixture, AWorkerThatEndedByItselfStaysRegisteredUntilStopped) {
  platform->alive_checks_before_gone = 0;
  enable_with(TargetRef::window("ed", "Ed", "doc"));
  ASSERT_TRUE(screen_start(app, *state).ok());
  const auto events = app.wait_for_events(2);
  EXPECT_EQ(events[1].payload["reason"], "対象が閉じられました");

  EXPECT_TRUE(screen_start(app, *state).ok());
  EXPECT_EQ(platform->created.size(), 1u);
  EXPECT_EQ(screen_take_frame(*state, 1).error(), "その画像はもうありません");

  platform->alive_checks_before_gone = -1;
  screen_stop(*state);
  ASSERT_TRUE(screen_start(app, *state).ok());
  EXPECT_EQ(app.wait_for_events(3)[2].payload["capturable"], true);
  EXPECT_EQ(platform->created.size(), 2u);
}

// With the capture lock poisoned, every command that needs the worker fails with its own message.
// The new target is still saved, stop still returns null, and the settings view still builds a
// monitor label from the saved target alone.
TEST_F(CommandsFixture, PoisonedCaptureLock) {
  enable_with(monitor);
  state->capture().poison();
  EXPECT_EQ(screen_start(app, *state).error(), "キャプチャを開始できません");
  EXPECT_EQ(screen_take_frame(*state, 1).error(), "取得できません");
  auto switched = screen_set_target(app, *state, TargetRef::monitor("X"));
  EXPECT_EQ(switched.error(), "対象を切り替えられません");
  EXPECT_EQ(state->snapshot().target, TargetRef::monitor("X"));
  EXPECT_TRUE(screen_stop(*state).is_null());
  EXPECT_EQ(screen_get_settings(*state)["targetLabel"], "画面全体（X）");
}

// A plain file where the settings folder was makes the save fail, yet the worker is still stopped.
TEST_F(CommandsFixture, TurningOffStopsCaptureEvenWhenTheFileCannotBeWritten) {
  enable_with(monitor);
  ASSERT_TRUE(screen_start(app, *state).ok());
  app.wait_for_events(1);
  fs::remove_all(dir);
  std::ofstream(dir) << "a file where the folder was";
  auto off = screen_set_enabled(*state, false);
  ASSERT_FALSE(off.ok());
  // Only the prefix of the message is fixed; the rest is the system's error text.
  EXPECT_EQ(off.error().rfind("設定を保存できません: ", 0), 0u) << off.error();
  EXPECT_FALSE(**state->capture().lock());
  // The failed save changed nothing: the setting stays on, as the file still says.
  EXPECT_TRUE(state->snapshot().enabled);
  // The file is swapped back for an empty folder at the fixture's path before TearDown runs.
  fs::remove(dir);
  fs::create_directory(dir);
}

// Monitors are listed before windows. A monitor label adds the resolution from its bounds, and a
// window label is the title followed by the exe in full-width parentheses.
TEST_F(CommandsFixture, ListingPutsMonitorsFirst) {
  const auto list = screen_list_targets(*platform);
  EXPECT_EQ(list.dump(), R"([{"label":"画面全体（DP-1） 1920x1080 ＊主","target":{"kind":"monitor","device":"DP-1"}},)"
                         R"({"label":"doc（ed）","target":{"kind":"window","exe":"ed","class":"Ed","title":"doc"}}])");
}

}  // namespace
}  // namespace ostrel::screen_share
