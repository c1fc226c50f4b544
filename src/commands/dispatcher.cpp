#include "commands/dispatcher.hpp"

#include "auth/token_vault.hpp"
#include "logs/diagnostics_export.hpp"
#include "logs/log_commands.hpp"
#include "logs/log_snapshot.hpp"
#include "preferences/preferences_commands.hpp"
#include "screen_share/screen_commands.hpp"

namespace ostrel {
namespace {

using namespace command;

std::vector<Row> host_command_rows() {
  const auto prefs = state<PreferencesState>("PreferencesState");
  const auto screen = state<screen_share::ScreenShareState>("ScreenShareState");
  // The platform services that the setup closure made once.
  const auto secrets = state<auth::SecretStore>("SecretStore");
  const auto capture_platform = state<capture::CapturePlatform>("CapturePlatform");
  const auto vault_lane = std::make_shared<SerialLane>();
  // Every one of the host's own commands has a row here, in one place: sync(...), async(...) or
  // serial(...) with the name (and for serial the lane), the body, then its inputs in the order the
  // body takes them (app(), state<T>(...), arg<T>("key"[, reader])). Arguments are read up to
  // kMaxJsonBytes of JSON text; a row that needs more says so with .with_max_argument_bytes(...).
  // Link the module's library to ostrel_commands in CMakeLists.txt.
  return {
      // Log files, page log line, support mail and notices.
      sync("log_write", logs::log_write, arg<std::string>("level"), arg<std::string>("message")),
      async("notices_open", logs::notices_open, app()),
      async("logs_open_dir", logs::logs_open_dir, app()),
      async("logs_open_support_contact", logs::logs_open_support_contact, app()),
      async("logs_read_snapshot", logs::logs_read_snapshot, app()),
      // The whole redacted snapshot: up to the export's own limit, with room for JSON escapes (a line
      // break or a quote takes two bytes); the body refuses contents past its limit itself.
      async("logs_export_diagnostics", logs::logs_export_diagnostics, app(), arg<std::string>("contents"))
          .with_max_argument_bytes(2 * logs::kMaxDiagnosticsBytes + 1024),

      // Refresh-token vault. The Secret Service may wait for the user to unlock the keyring, so the
      // calls leave the main thread; one lane keeps a set and a later get or delete in order.
      serial("secure_token_get", vault_lane, auth::secure_token_get, secrets),
      serial("secure_token_set", vault_lane, auth::secure_token_set, secrets, arg<std::string>("token")),
      serial("secure_token_delete", vault_lane, auth::secure_token_delete, secrets),

      // Preferences.
      sync("preferences_get_overlay", preferences_get_overlay, prefs),
      sync("preferences_set_overlay", preferences_set_overlay, prefs, arg<bool>("overlay")),
      sync("preferences_get_language", preferences_get_language, prefs),
      sync("preferences_set_language", preferences_set_language, prefs, arg<std::string>("language")),
      sync("preferences_get_mic_notice", preferences_get_mic_notice, prefs),
      sync("preferences_set_mic_notice", preferences_set_mic_notice, prefs, arg<std::string>("version"),
           arg<std::string>("acceptedAt")),
      sync("preferences_get_controls_collapsed", preferences_get_controls_collapsed, prefs),
      sync("preferences_set_controls_collapsed", preferences_set_controls_collapsed, prefs, arg<bool>("collapsed")),

      // Screen sharing.
      sync("screen_get_settings", screen_share::screen_get_settings, screen),
      sync("screen_list_targets", screen_share::screen_list_targets, capture_platform),
      sync("screen_set_enabled", screen_share::screen_set_enabled, screen, arg<bool>("enabled")),
      sync("screen_set_target", screen_share::screen_set_target, app(), screen,
           arg<capture::TargetRef>("target", capture::read_target_ref)),
      sync("screen_decline", screen_share::screen_decline, screen),
      sync("screen_start", screen_share::screen_start, app(), screen),
      sync("screen_stop", screen_share::screen_stop, screen),
      sync("screen_take_frame", screen_share::screen_take_frame, screen, arg<std::uint64_t>("seq")),
  };
}

}  // namespace

const command::Table& host_commands() {
  static const command::Table table(host_command_rows());
  return table;
}

std::size_t max_argument_bytes(const std::string& name) { return host_commands().max_argument_bytes(name); }

bool invoke_handler(AppHandle& app, const std::string& name, const Json& args, ReplyChannel reply) {
  return host_commands().dispatch(app, name, args, reply);
}

}  // namespace ostrel
