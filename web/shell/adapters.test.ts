import { afterEach, describe, expect, it, vi } from 'vitest';

import { setHostBridge } from './bridge';
import { HostLogs, openThirdPartyNotices } from './host-logs';
import { BrowserLinkOpener, HostLinkOpener } from './link-opener';
import { BrowserPreferenceStore, HostPreferenceStore } from './preference-store';
import { installFakeHost } from './testing/fake-host';
import { BrowserUpdateSource, HostUpdateSource } from './update-source';
import { BrowserWindowControl, HostWindowControl } from './window-control';

afterEach(() => {
  setHostBridge(null);
  delete window.__OSTREL_HOST__;
  vi.restoreAllMocks();
});

describe('host adapters', () => {
  const acceptance = { version: '2026-11-15', acceptedAt: '2026-12-01T10:00:00.000Z' };
  const prefs = new HostPreferenceStore();
  const win = new HostWindowControl();
  const cases: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
    ['getLanguage', () => prefs.getLanguage(), 'preferences_get_language', {}],
    ['setLanguage', () => prefs.setLanguage('ja'), 'preferences_set_language', { language: 'ja' }],
    ['getOverlay', () => prefs.getOverlay(), 'preferences_get_overlay', {}],
    ['setOverlay', () => prefs.setOverlay(true), 'preferences_set_overlay', { overlay: true }],
    ['getControlsCollapsed', () => prefs.getControlsCollapsed(), 'preferences_get_controls_collapsed', {}],
    ['setControlsCollapsed', () => prefs.setControlsCollapsed(false), 'preferences_set_controls_collapsed', { collapsed: false }],
    ['getMicNoticeAcceptance', () => prefs.getMicNoticeAcceptance(), 'preferences_get_mic_notice', {}],
    ['setMicNoticeAcceptance', () => prefs.setMicNoticeAcceptance({ ...acceptance, extra: 1 } as typeof acceptance), 'preferences_set_mic_notice', acceptance],
    ['currentVersion', () => new HostUpdateSource().currentVersion(), 'plugin:app|version', {}],
    ['setAlwaysOnTop', () => win.setAlwaysOnTop(true), 'plugin:window|set_always_on_top', { label: 'main', value: true }],
    ['startDragging', () => win.startDragging(), 'plugin:window|start_dragging', { label: 'main' }],
    ['startResizeDragging', () => win.startResizeDragging('SouthWest'), 'plugin:window|start_resize_dragging', { label: 'main', value: 'SouthWest' }],
    ['minimize', () => win.minimize(), 'plugin:window|minimize', { label: 'main' }],
    ['close', () => win.close(), 'plugin:window|close', { label: 'main' }],
    ['open', () => new HostLinkOpener().open('https://site.test/terms'), 'plugin:opener|open_url', { url: 'https://site.test/terms' }],
    ['write', () => new HostLogs().write('warn', 'text'), 'log_write', { level: 'warn', message: 'text' }],
    ['openFolder', () => new HostLogs().openFolder(), 'logs_open_dir', {}],
    ['openSupportContact', () => new HostLogs().openSupportContact(), 'logs_open_support_contact', {}],
    ['openThirdPartyNotices', () => openThirdPartyNotices(), 'notices_open', {}],
  ];

  it.each(cases)('%s sends its command with exactly its arguments', async (_name, call, command, args) => {
    const host = installFakeHost();
    window.__OSTREL_HOST__ = { label: 'main' };
    host.answers.set(command, { value: null });
    await call();
    expect(host.calls).toEqual([{ name: command, args, id: expect.any(Number) }]);
  });

  it('passes stored values through unchanged and the host error as the rejection', async () => {
    const host = installFakeHost();
    host.answers.set('preferences_get_language', { value: 'fr' });
    host.answers.set('preferences_get_overlay', { value: null });
    host.answers.set('plugin:window|minimize', { error: 'plugin:window|minimize not allowed' });
    await expect(prefs.getLanguage()).resolves.toBe('fr');
    await expect(prefs.getOverlay()).resolves.toBeNull();
    await expect(win.minimize()).rejects.toBe('plugin:window|minimize not allowed');
  });

  it('checks, downloads and installs an update through the pending update handle', async () => {
    const host = installFakeHost();
    host.answers.set('plugin:updater|check', { value: { rid: 4, version: '1.2.0' } });
    host.answers.set('plugin:updater|download', { value: null });
    host.answers.set('plugin:updater|install', { value: null });
    const candidate = await new HostUpdateSource().check();
    expect(candidate?.version).toBe('1.2.0');
    await candidate?.prepare();
    await candidate?.install();
    expect(host.calls.map((call) => [call.name, call.args])).toEqual([
      ['plugin:updater|check', {}],
      ['plugin:updater|download', { rid: 4 }],
      ['plugin:updater|install', { rid: 4 }],
    ]);

    host.answers.set('plugin:updater|check', { value: null });
    await expect(new HostUpdateSource().check()).resolves.toBeNull();
  });

  it('exports the redacted snapshot with every line ending in CR LF', async () => {
    const host = installFakeHost();
    host.answers.set('logs_read_snapshot', { value: 'a user@example.com\r\nb\nc' });
    host.answers.set('logs_export_diagnostics', { value: 'OSTREL-diagnostics-x.txt' });
    await new HostLogs().exportDiagnostics();
    expect(host.calls[1]).toMatchObject({ name: 'logs_export_diagnostics', args: { contents: 'a [email]\r\nb\r\nc' } });
  });

  it('sends nothing further when the snapshot cannot be read', async () => {
    const host = installFakeHost();
    host.answers.set('logs_read_snapshot', { error: 'ログを読めません' });
    await expect(new HostLogs().exportDiagnostics()).rejects.toBe('ログを読めません');
    expect(host.calls.map((call) => call.name)).toEqual(['logs_read_snapshot']);
  });
});

describe('browser fallbacks', () => {
  it('keep nothing: every read yields the default, even after a write', async () => {
    const store = new BrowserPreferenceStore();
    await store.setLanguage('ja');
    await store.setOverlay(true);
    await store.setControlsCollapsed(true);
    await store.setMicNoticeAcceptance({ version: '2026-11-15', acceptedAt: 'now' });
    expect(await Promise.all([store.getLanguage(), store.getOverlay(), store.getControlsCollapsed(), store.getMicNoticeAcceptance()])).toEqual([
      null,
      null,
      null,
      null,
    ]);
    expect(localStorage.length).toBe(0);
    expect(sessionStorage.length).toBe(0);
    expect(await new BrowserPreferenceStore().getLanguage()).toBeNull();
  });

  it('have no updates and no window, and do nothing when asked', async () => {
    const updates = new BrowserUpdateSource();
    expect(updates.isAvailable()).toBe(false);
    await expect(updates.currentVersion()).resolves.toBe('dev');
    await expect(updates.check()).resolves.toBeNull();

    const win = new BrowserWindowControl();
    expect(win.isAvailable()).toBe(false);
    await expect(
      Promise.all([win.setAlwaysOnTop(true), win.startDragging(), win.startResizeDragging('North'), win.minimize(), win.close()]),
    ).resolves.toBeDefined();
  });

  it('open links in a new tab without access to the page', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await new BrowserLinkOpener().open('https://site.test/privacy');
    expect(open).toHaveBeenCalledWith('https://site.test/privacy', '_blank', 'noopener,noreferrer');
  });
});
