#include "lib/capture_stop.hpp"

namespace ostrel {

void stop_running_capture(AppHandle& app) {
  // The screen-share state (src/screen_share) plugs in here: look it up in app.states() and stop
  // its capture. Until it is registered there is nothing to stop.
  (void)app;
}

}  // namespace ostrel
