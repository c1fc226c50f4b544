// Every host command the page calls: name → argument object → reply. `invokeCommand` takes its
// types from here, so a wrong name, a missing or mistyped argument, or a wrong use of the reply
// fails type-checking. The host's own commands come first; the shell's built-in commands are
// named "plugin:<module>|<command>", and the page may call only those its permission sets grant.
import type { HostEventName } from './events';
import type { ScreenShareSettingsView, TargetListItem, TargetRef } from './screen';

export type LogLevel = 'info' | 'warn' | 'error';

export interface MicNoticeAcceptance {
  version: string;
  acceptedAt: string;
}

export type ResizeDirection = 'North' | 'South' | 'East' | 'West' | 'NorthEast' | 'NorthWest' | 'SouthEast' | 'SouthWest';

/** The updater's reply to a check: the host keeps the pending update under `rid`. */
export interface UpdateCheckReply {
  rid: number;
  version: string;
  currentVersion: string;
  date: string | null;
  body: string | null;
}

/** A command without arguments; its argument object may be left out. */
type NoArgs = Record<string, never>;
/** The window commands name the window they act on. */
type WindowArgs = { label: string };

interface Command<Args, Reply> {
  args: Args;
  reply: Reply;
}

export interface HostCommands {
  // Logs, notices and support.
  log_write: Command<{ level: LogLevel; message: string }, null>;
  notices_open: Command<NoArgs, null>;
  logs_open_dir: Command<NoArgs, null>;
  logs_open_support_contact: Command<NoArgs, null>;
  logs_read_snapshot: Command<NoArgs, string>;
  logs_export_diagnostics: Command<{ contents: string }, null>;

  // The refresh-token vault.
  secure_token_get: Command<NoArgs, string | null>;
  secure_token_set: Command<{ token: string }, null>;
  secure_token_delete: Command<NoArgs, null>;

  // Preferences.
  preferences_get_overlay: Command<NoArgs, boolean | null>;
  preferences_set_overlay: Command<{ overlay: boolean }, null>;
  preferences_get_language: Command<NoArgs, string | null>;
  preferences_set_language: Command<{ language: string }, null>;
  preferences_get_mic_notice: Command<NoArgs, MicNoticeAcceptance | null>;
  preferences_set_mic_notice: Command<MicNoticeAcceptance, null>;
  preferences_get_controls_collapsed: Command<NoArgs, boolean | null>;
  preferences_set_controls_collapsed: Command<{ collapsed: boolean }, null>;

  // Screen sharing.
  screen_get_settings: Command<NoArgs, ScreenShareSettingsView>;
  screen_list_targets: Command<NoArgs, TargetListItem[]>;
  screen_set_enabled: Command<{ enabled: boolean }, ScreenShareSettingsView>;
  screen_set_target: Command<{ target: TargetRef }, ScreenShareSettingsView>;
  screen_decline: Command<NoArgs, ScreenShareSettingsView>;
  screen_start: Command<NoArgs, null>;
  screen_stop: Command<NoArgs, null>;
  /** A raw-bytes reply: the JPEG arrives as bytes, not JSON. */
  screen_take_frame: Command<{ seq: number }, Uint8Array>;

  // The shell's built-in commands.
  'plugin:app|version': Command<NoArgs, string>;
  'plugin:event|listen': Command<{ event: HostEventName; target: { kind: 'Any' } }, number>;
  'plugin:event|unlisten': Command<{ event: HostEventName; eventId: number }, null>;
  'plugin:window|set_always_on_top': Command<WindowArgs & { value: boolean }, null>;
  'plugin:window|start_dragging': Command<WindowArgs, null>;
  'plugin:window|start_resize_dragging': Command<WindowArgs & { value: ResizeDirection }, null>;
  'plugin:window|minimize': Command<WindowArgs, null>;
  'plugin:window|close': Command<WindowArgs, null>;
  'plugin:opener|open_url': Command<{ url: string }, null>;
  'plugin:updater|check': Command<NoArgs, UpdateCheckReply | null>;
  'plugin:updater|download': Command<{ rid: number }, null>;
  'plugin:updater|install': Command<{ rid: number }, null>;
  /** The deep link the application was started with, if any. */
  'plugin:deep-link|get_current': Command<NoArgs, string[] | null>;
}

export type HostCommandName = keyof HostCommands;
export type CommandArgs<K extends HostCommandName> = HostCommands[K]['args'];
export type CommandReply<K extends HostCommandName> = HostCommands[K]['reply'];

/** The argument list after the name: optional where the command takes no arguments. */
export type CommandArgList<K extends HostCommandName> =
  NoArgs extends CommandArgs<K> ? [args?: CommandArgs<K>] : [args: CommandArgs<K>];
