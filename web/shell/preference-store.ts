// The user's preferences: kept by the host in preferences.json; in a plain browser nothing is kept.
import { invokeCommand } from './bridge';
import type { MicNoticeAcceptance } from './contracts/commands';

export interface PreferenceStore {
  getLanguage(): Promise<string | null>;
  setLanguage(code: string): Promise<void>;
  getOverlay(): Promise<boolean | null>;
  setOverlay(flag: boolean): Promise<void>;
  getControlsCollapsed(): Promise<boolean | null>;
  setControlsCollapsed(flag: boolean): Promise<void>;
  getMicNoticeAcceptance(): Promise<MicNoticeAcceptance | null>;
  setMicNoticeAcceptance(acceptance: MicNoticeAcceptance): Promise<void>;
}

/** Returns the host's replies unchanged: the callers decide which stored values count. */
export class HostPreferenceStore implements PreferenceStore {
  getLanguage(): Promise<string | null> {
    return invokeCommand('preferences_get_language');
  }
  async setLanguage(code: string): Promise<void> {
    await invokeCommand('preferences_set_language', { language: code });
  }
  getOverlay(): Promise<boolean | null> {
    return invokeCommand('preferences_get_overlay');
  }
  async setOverlay(flag: boolean): Promise<void> {
    await invokeCommand('preferences_set_overlay', { overlay: flag });
  }
  getControlsCollapsed(): Promise<boolean | null> {
    return invokeCommand('preferences_get_controls_collapsed');
  }
  async setControlsCollapsed(flag: boolean): Promise<void> {
    await invokeCommand('preferences_set_controls_collapsed', { collapsed: flag });
  }
  getMicNoticeAcceptance(): Promise<MicNoticeAcceptance | null> {
    return invokeCommand('preferences_get_mic_notice');
  }
  async setMicNoticeAcceptance(acceptance: MicNoticeAcceptance): Promise<void> {
    await invokeCommand('preferences_set_mic_notice', {
      version: acceptance.version,
      acceptedAt: acceptance.acceptedAt,
    });
  }
}

/** Keeps nothing, neither in memory nor in the browser's storage: every start begins with the defaults. */
export class BrowserPreferenceStore implements PreferenceStore {
  getLanguage(): Promise<string | null> {
    return Promise.resolve(null);
  }
  setLanguage(_code: string): Promise<void> {
    return Promise.resolve();
  }
  getOverlay(): Promise<boolean | null> {
    return Promise.resolve(null);
  }
  setOverlay(_flag: boolean): Promise<void> {
    return Promise.resolve();
  }
  getControlsCollapsed(): Promise<boolean | null> {
    return Promise.resolve(null);
  }
  setControlsCollapsed(_flag: boolean): Promise<void> {
    return Promise.resolve();
  }
  getMicNoticeAcceptance(): Promise<MicNoticeAcceptance | null> {
    return Promise.resolve(null);
  }
  setMicNoticeAcceptance(_acceptance: MicNoticeAcceptance): Promise<void> {
    return Promise.resolve();
  }
}
