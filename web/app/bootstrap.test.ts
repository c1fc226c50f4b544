import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { bootstrap } from './bootstrap';
import type { ConversationPhaseLike } from '../shell/contracts/conversation';
import type { BootstrapFactories } from './factories';
import type { HostLogs } from '../shell/host-logs';
import { BrowserScreenCapture } from '../screen/screen-capture';
import { MainView } from './main-view';
import type { MicNoticeAcceptance } from '../shell/contracts/commands';
import type { PreferenceStore } from '../shell/preference-store';
import { buildSiteLinks } from '../shell/site-links';
import { StandInLifecycle } from './testing/stand-ins';
import { changeLanguage, textRef } from '../shell/texts';
import type { UpdateSource } from '../shell/update-source';
import type { WindowControl } from '../shell/window-control';

interface Stored {
  language?: unknown;
  overlay?: unknown;
  collapsed?: unknown;
  micNotice?: MicNoticeAcceptance | null;
  version?: string;
}

/** Fakes for every factory, each recording what happens in one shared journal. */
function fakes(hosted: boolean, stored: Stored | 'failing') {
  const journal: string[] = [];
  const note = <T>(entry: string, value: T): T => {
    journal.push(entry);
    return value;
  };
  const read = <T>(entry: string, value: T): Promise<T> =>
    note(entry, stored === 'failing' ? Promise.reject(new Error(`${entry} failed`)) : Promise.resolve(value));
  const values: Stored = stored === 'failing' ? {} : stored;

  const preferences: PreferenceStore = {
    getLanguage: () => read('getLanguage', (values.language ?? null) as string | null),
    getOverlay: () => read('getOverlay', (values.overlay ?? null) as boolean | null),
    getControlsCollapsed: () => read('getControlsCollapsed', (values.collapsed ?? null) as boolean | null),
    getMicNoticeAcceptance: () => read('getMicNoticeAcceptance', values.micNotice ?? null),
    setLanguage: vi.fn(() => Promise.resolve()),
    setOverlay: vi.fn(() => Promise.resolve()),
    setControlsCollapsed: vi.fn(() => Promise.resolve()),
    setMicNoticeAcceptance: vi.fn(() => Promise.resolve()),
  };
  const windowControl: WindowControl = {
    isAvailable: () => hosted,
    setAlwaysOnTop: vi.fn((flag: boolean) => note(`setAlwaysOnTop(${flag})`, Promise.resolve())),
    startDragging: vi.fn(() => Promise.resolve()),
    startResizeDragging: vi.fn(() => Promise.resolve()),
    minimize: vi.fn(() => Promise.resolve()),
    close: vi.fn(() => Promise.resolve()),
  };
  const updateSource: UpdateSource = {
    isAvailable: () => hosted,
    currentVersion: () => read('currentVersion', values.version ?? (hosted ? '1.4.0' : 'dev')),
    check: () => Promise.resolve(null),
  };
  const lifecycle = new StandInLifecycle();
  let phase: ConversationPhaseLike = { kind: 'idle' };
  let onPhase: (phase: ConversationPhaseLike) => void = () => undefined;
  Object.assign(lifecycle, {
    start: vi.fn(),
    getPhase: () => phase,
    setOnChange: (handler: typeof onPhase) => (onPhase = handler),
  });
  const mic = { setInSession: vi.fn() };
  const screenShare = { setRoomConnected: vi.fn() };
  const avatar = { setSleeping: vi.fn(), releaseInstance: vi.fn(), setTransparentBackground: vi.fn() };
  const room = {
    setOnAudioTrack: vi.fn(),
    setOnAgentJoined: vi.fn(),
    setOnAgentLeft: vi.fn(),
    setOnSessionEvent: vi.fn(),
    setOnDisconnected: vi.fn(),
    setOnReconnecting: vi.fn(),
    setOnReconnected: vi.fn(),
    connect: vi.fn(() => Promise.resolve()),
    disconnect: vi.fn(() => Promise.resolve()),
    hasAgent: () => false,
    getIsMicrophoneEnabled: () => false,
    setMicrophoneEnabled: vi.fn(() => Promise.resolve()),
    ensureAudioPlayback: vi.fn(() => Promise.resolve()),
    sendBytes: vi.fn(() => Promise.resolve()),
  };
  const restore = vi.fn(() => note('tryRestoreSession', Promise.resolve<'restored' | 'unreachable' | 'none'>('none')));
  const signIn = { afterSignIn: vi.fn(() => Promise.resolve()), backToForm: vi.fn() };
  const showConversationEnd = vi.fn();
  const logs = { exportDiagnostics: vi.fn(), openSupportContact: vi.fn() } as unknown as HostLogs;

  const factories: Partial<BootstrapFactories> = {
    isHosted: () => hosted,
    hostLogs: () => note('hostLogs', logs),
    installConsoleCapture: () => note('installConsoleCapture', undefined),
    voiceLevelProvider: () => note('voiceLevelProvider', { setTrack: () => Promise.resolve() }),
    updateSource: () => note('updateSource', updateSource),
    roomClient: (_base, version) => note(`roomClient(${version})`, room),
    preferenceStore: () => note('preferenceStore', preferences),
    mainView: (mount) => note('mainView', new MainView(mount)),
    windowControl: () => note('windowControl', windowControl),
    installWindowDrag: () => note('installWindowDrag', () => undefined),
    linkOpener: () => note('linkOpener', { open: vi.fn(() => Promise.resolve()) }),
    screenCapture: () => note('screenCapture', new BrowserScreenCapture()),
    oauthFlow: () => note('oauthFlow', { run: () => Promise.reject(new Error('no')) }),
    tokenVault: () => note('tokenVault', { get: () => Promise.resolve(null), set: () => Promise.resolve(), delete: () => Promise.resolve() }),
    signInGateway: () => note('signInGateway', { isReal: () => false }),
    authSession: () =>
      note('authSession', {
        isSignedIn: () => false,
        tryRestoreSession: restore,
        getValidAccessToken: () => Promise.resolve(null),
        refreshAccessToken: () => Promise.resolve(null),
      }),
    conversationLifecycle: () => note('conversationLifecycle', lifecycle),
    signInController: () => note('signInController', signIn),
    micController: (_view, _room, notice) => note(`micController(${notice.accepted})`, mic),
    screenShare: () => note('screenShare', screenShare),
    showConversationEnd,
    updateController: () =>
      note('updateController', {
        start: () => note('updateStart', undefined),
        requireUpdate: () => Promise.resolve(),
        dismiss: vi.fn(),
        apply: vi.fn(() => Promise.resolve()),
        getView: () => null,
        setOnChange: vi.fn(),
      }),
    avatar: () => avatar,
    preloadDeferred: () => note('preloadDeferred', undefined),
  };
  const setPhase = (next: ConversationPhaseLike): void => {
    phase = next;
    onPhase(next);
  };
  return { journal, factories, preferences, windowControl, lifecycle, mic, screenShare, avatar, room, signIn, restore, setPhase, showConversationEnd };
}

let app: HTMLElement;

beforeEach(() => {
  app = document.createElement('div');
  app.id = 'app';
  document.body.append(app);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(async () => {
  app.remove();
  document.documentElement.classList.remove('overlay');
  await changeLanguage('en');
  vi.restoreAllMocks();
});

describe('bootstrap', () => {
  it('creates everything in the fixed order and falls back on every failed read', async () => {
    const f = fakes(true, 'failing');
    const page = await bootstrap(f.factories);

    expect(f.journal).toEqual([
      'hostLogs',
      'installConsoleCapture',
      'voiceLevelProvider',
      'updateSource',
      'currentVersion',
      'roomClient()',
      'preferenceStore',
      'getLanguage',
      'mainView',
      'preloadDeferred',
      'windowControl',
      'getOverlay',
      'setAlwaysOnTop(false)',
      'installWindowDrag',
      'getControlsCollapsed',
      'linkOpener',
      'screenCapture',
      'oauthFlow',
      'tokenVault',
      'signInGateway',
      'authSession',
      'conversationLifecycle',
      'signInController',
      'getMicNoticeAcceptance',
      'micController(false)',
      'screenShare',
      'updateController',
      'updateStart',
      'tryRestoreSession',
    ]);
    expect(page.version).toBe('');
    expect(document.documentElement.lang).toBe('en');
    expect(document.documentElement.classList.contains('overlay')).toBe(false);
    expect(f.avatar.setTransparentBackground).toHaveBeenCalledWith(false);
    expect(page.view.getStore().getState()).toMatchObject({
      appVersion: '',
      overlay: false,
      controlsCollapsed: false,
      windowChrome: true,
      diagnosticsAvailable: true,
      thirdPartyNoticesAvailable: true,
      logFolderAvailable: false,
      loginNotice: null,
      screen: 'login',
    });
  });

  it('runs on the browser fallbacks without the host: no capture, chrome, overlay or support', async () => {
    const page = await bootstrap({ isHosted: () => false });
    expect(page.logs).toBeNull();
    expect(page.version).toBe('dev');
    expect(page.view.getStore().getState()).toMatchObject({
      appVersion: 'dev',
      overlay: null,
      windowChrome: false,
      diagnosticsAvailable: false,
      thirdPartyNoticesAvailable: false,
      controlsCollapsed: false,
    });
    await vi.waitFor(() => expect(app.querySelector('.login-version')?.textContent).toBe('Ostrel dev'));
  });

  it.each<[string, Stored, { lang: string; overlay: boolean; collapsed: boolean; mic: boolean }]>([
    [
      'every stored value',
      { language: 'ja', overlay: true, collapsed: true, micNotice: { version: '2026-11-15', acceptedAt: 'x' } },
      { lang: 'ja', overlay: true, collapsed: true, mic: true },
    ],
    [
      'values that only look right',
      { language: 'JA', overlay: 'true', collapsed: 1, micNotice: { version: '2026-11-14', acceptedAt: 'x' } },
      { lang: 'en', overlay: false, collapsed: false, mic: false },
    ],
    ['nothing stored', {}, { lang: 'en', overlay: false, collapsed: false, mic: false }],
  ])('counts stored preferences only when exact: %s', async (_name, stored, expected) => {
    const f = fakes(true, stored);
    const page = await bootstrap(f.factories);
    expect(document.documentElement.lang).toBe(expected.lang);
    expect(document.documentElement.classList.contains('overlay')).toBe(expected.overlay);
    expect(f.windowControl.setAlwaysOnTop).toHaveBeenCalledWith(expected.overlay);
    expect(page.view.getStore().getState()).toMatchObject({ overlay: expected.overlay, controlsCollapsed: expected.collapsed });
    expect(f.journal).toContain(`micController(${expected.mic})`);
  });

  it('stops with "#appが見つかりません" before any view when the mount element is missing', async () => {
    app.remove();
    const f = fakes(true, {});
    await expect(bootstrap(f.factories)).rejects.toThrow('#appが見つかりません');
    expect(f.journal).not.toContain('preferenceStore');
    expect(f.journal).not.toContain('mainView');
  });

  it('applies and stores the overlay, the collapsed controls and the language when they change', async () => {
    const f = fakes(true, {});
    const { view } = await bootstrap(f.factories);
    const handlers = view.getStore().handlers;

    handlers.onOverlayChange?.(true);
    expect(document.documentElement.classList.contains('overlay')).toBe(true);
    expect(f.windowControl.setAlwaysOnTop).toHaveBeenLastCalledWith(true);
    expect(f.preferences.setOverlay).toHaveBeenCalledWith(true);
    expect(view.getStore().getState().overlay).toBe(true);

    handlers.onControlsCollapsedChange?.(true);
    expect(f.preferences.setControlsCollapsed).toHaveBeenCalledWith(true);

    handlers.onLanguageChange?.('ja');
    expect(f.preferences.setLanguage).toHaveBeenCalledWith('ja');
    await vi.waitFor(() => expect(document.documentElement.lang).toBe('ja'));

    handlers.onWindowResize?.('SouthEast');
    expect(f.windowControl.startResizeDragging).toHaveBeenCalledWith('SouthEast');
  });

  it('turns every phase change into the view, microphone, sharing, update and avatar state', async () => {
    const f = fakes(true, {});
    const { view } = await bootstrap(f.factories);
    const state = () => view.getStore().getState();

    view.setQuotaWarning(12);
    f.setPhase({ kind: 'entering' });
    expect(state()).toMatchObject({ conversationStatus: textRef('conversation.status.preparing'), quotaWarning: null, updateInSession: true });
    f.setPhase({ kind: 'inSession' });
    expect(f.mic.setInSession).toHaveBeenLastCalledWith(true);
    expect(f.screenShare.setRoomConnected).toHaveBeenLastCalledWith(true);
    expect(state().conversationStatus).toEqual(textRef('conversation.status.ready'));
    f.setPhase({ kind: 'reconnecting' });
    expect(f.mic.setInSession).toHaveBeenLastCalledWith(false);
    expect(state()).toMatchObject({ conversationStatus: textRef('conversation.status.reconnecting'), updateInSession: true });

    const end = { reason: 'idle' } as const;
    f.setPhase({ kind: 'ended', end });
    expect(f.avatar.setSleeping).toHaveBeenLastCalledWith(true);
    expect(state().updateInSession).toBe(false);
    expect(f.showConversationEnd).toHaveBeenCalledWith(view, end, expect.any(Function), expect.any(Function));

    f.setPhase({ kind: 'idle' });
    expect(f.avatar.setSleeping).toHaveBeenLastCalledWith(false);
  });

  it('restarts an idled conversation on a click outside the controls, and resumes audio on every click', async () => {
    const f = fakes(true, {});
    await bootstrap(f.factories);
    const button = document.createElement('button');
    const empty = document.createElement('div');
    app.append(button, empty);

    empty.click();
    expect(f.lifecycle.start).not.toHaveBeenCalled();

    f.setPhase({ kind: 'ended', end: { reason: 'agentError' } });
    empty.click();
    expect(f.lifecycle.start).not.toHaveBeenCalled();

    f.setPhase({ kind: 'ended', end: { reason: 'idle' } });
    button.click();
    expect(f.lifecycle.start).not.toHaveBeenCalled();
    empty.click();
    expect(f.lifecycle.start).toHaveBeenCalledTimes(1);
    expect(f.room.ensureAudioPlayback).toHaveBeenCalledTimes(4);
  });

  it('retries an unreachable restore when the window is online again', async () => {
    const f = fakes(true, {});
    f.restore.mockReturnValueOnce(Promise.resolve('unreachable')).mockReturnValueOnce(Promise.resolve('restored'));
    const { view } = await bootstrap(f.factories);
    expect(view.getStore().getState().loginError).toEqual(textRef('login.error.offlineRestore'));

    window.dispatchEvent(new Event('online'));
    await vi.waitFor(() => expect(f.signIn.afterSignIn).toHaveBeenCalledTimes(1));
    expect(view.getStore().getState().loginError).toBeNull();
    window.dispatchEvent(new Event('online'));
    expect(f.restore).toHaveBeenCalledTimes(2);
  });
});

describe('site links', () => {
  it('build https addresses from the configured hosts and leave out unconfigured ones', () => {
    const links = buildSiteLinks({ site: 'https://site.test/', updates: 'https://updates.test/desktop/latest.json' });
    expect(links.signup).toBe('https://site.test/signup?from=app');
    expect(links.planSignup).toBe(links.signup);
    expect(links.report).toBe('https://site.test/safety#reporting-a-problem');
    expect(links.download).toBe('https://updates.test/desktop/windows/Ostrel_latest_x64-setup.exe');

    expect(buildSiteLinks({ site: '', updates: 'http://updates.test/x' })).toEqual({});
  });
});
