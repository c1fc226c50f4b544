#include "app/capture_stop.hpp"

#include "screen_share/screen_share_state.hpp"

namespace ostrel {

void stop_running_capture(AppHandle& app) {
  // Until the setup closure has registered the state there is nothing to stop.
  if (auto state = app.states().get<screen_share::ScreenShareState>()) state->stop_capture();
}

}  // namespace ostrel
