import { beforeEach, describe, expect, it, vi } from 'vitest';
import { restoreSession } from './session-restore';
import { AuthSession } from './auth-session';
import { OstrelAuthError } from './errors';
import { createSignInController, signInFailureText, type SignInView } from './sign-in-controller';
import { FakeGateway, MemoryVault, deferred, flush, session } from './testing/fakes';

/** Records every view call in order and keeps the handlers the controller registers. */
function recordingView() {
  const calls: string[] = [];
  const handlers: { login?: (e: string, p: string) => void; google?: () => void; signOut?: () => void } = {};
  const stage = document.createElement('div');
  const record =
    (name: string) =>
    (...args: unknown[]) => {
      const shown = args.map((a) => (a !== null && typeof a === 'object' && 'key' in a ? (a as { key: string }).key : String(a)));
      calls.push(shown.length > 0 ? `${name}(${shown.join(',')})` : name);
    };
  const view: SignInView = {
    setLoginBusy: record('busy'),
    setLoginError: record('error'),
    setAuthNotice: record('authNotice'),
    setConversationStatus: record('status'),
    setQuotaWarning: record('quota'),
    clearLoginInputs: record('clearInputs'),
    showControls: record('showControls'),
    showForm: record('showForm'),
    getStage: () => stage,
    setOnLogin: (h) => (handlers.login = h),
    setOnGoogleLogin: (h) => (handlers.google = h),
    setOnSignOut: (h) => (handlers.signOut = h),
  };
  return { view, calls, handlers };
}

function setUp(options: { avatarStarts?: boolean } = {}) {
  const gateway = new FakeGateway();
  const vault = new MemoryVault();
  const auth = new AuthSession(gateway, vault);
  const { view, calls, handlers } = recordingView();
  const lifecycle = { start: vi.fn(() => void calls.push('conversation.start')), stop: vi.fn(async () => void calls.push('conversation.stop')) };
  const instance = {
    initialize: vi.fn(async () => {
      calls.push('avatar.initialize');
      return options.avatarStarts ?? true;
    }),
    run: vi.fn(() => void calls.push('avatar.run')),
  };
  const avatar = { getInstance: () => instance, releaseInstance: vi.fn(() => void calls.push('avatar.release')) };
  const events = new EventTarget();
  const controller = createSignInController(view, auth, lifecycle, 'provider', avatar, { debugUi: false });
  // The bootstrap's restore step over this controller, hearing "online" from `events`.
  const restore = () => restoreSession(auth, controller, view, events as unknown as Window);
  return { gateway, vault, auth, view, calls, handlers, lifecycle, instance, avatar, events, controller, restore };
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

describe('sign-in failure texts', () => {
  it.each([
    [new OstrelAuthError('rejected', 'x', 'auth.error.wrongCredentials'), 'auth.error.wrongCredentials', undefined],
    [new OstrelAuthError('rejected', 'x'), 'auth.error.rejected', undefined],
    [new OstrelAuthError('invalidInput', 'ログインの処理中です', 'auth.error.busy'), 'auth.error.busy', undefined],
    [new OstrelAuthError('notConfigured', 'no pool'), 'login.error.notConfigured', 'no pool'],
    [new OstrelAuthError('unreachable', 'down'), 'login.error.network', 'down'],
    [new TypeError('Failed to fetch'), 'login.error.network', 'Failed to fetch'],
  ])('%s', (error, key, debugDetail) => {
    expect(signInFailureText(error, false)).toEqual({ key });
    expect(signInFailureText(error, true).detail).toBe(debugDetail);
  });
});

describe('sign-in controller', () => {
  it('signs in, opens the conversation screen, starts the avatar and then the conversation', async () => {
    const t = setUp();
    t.handlers.login!('a@b.c', 'pw');
    expect(t.calls).toEqual(['busy(true)']);
    t.gateway.last().answer.resolve(session('r1'));
    await flush();
    expect(t.calls).toEqual(['busy(true)', 'showControls', 'avatar.initialize', 'avatar.run', 'authNotice(null)', 'conversation.start', 'busy(false)']);
    expect(t.instance.initialize).toHaveBeenCalledWith('provider', t.view.getStage());
  });

  it('shows a refused sign-in on the form and stays there', async () => {
    const t = setUp();
    t.handlers.login!('a@b.c', 'wrong');
    t.gateway.last().answer.reject(new OstrelAuthError('rejected', 'x', 'auth.error.wrongCredentials'));
    await flush();
    expect(t.calls).toEqual(['busy(true)', 'error(auth.error.wrongCredentials)', 'busy(false)']);
  });

  it('goes back to the form in the fixed order, signing out and revoking', async () => {
    const t = setUp();
    t.handlers.login!('a@b.c', 'pw');
    t.gateway.last().answer.resolve(session('r1'));
    await flush();
    t.calls.length = 0;
    t.handlers.signOut!();
    await flush();
    expect(t.calls).toEqual([
      'conversation.stop',
      'avatar.release',
      'authNotice(null)',
      'status(null,null,false)',
      'quota(null)',
      'clearInputs',
      'showForm',
      'error(null)',
    ]);
    expect(t.gateway.revoked).toEqual(['r1']);
    expect(t.vault.token).toBeNull();
  });

  it.each([
    ['an avatar that cannot start', { avatarStarts: false }, null, []],
    ['a lapsed session', {}, 'refused', ['login.error.sessionExpired']],
  ] as const)('returns to the form after %s', async (_name, options, refresh, errorKeys) => {
    const t = setUp(options);
    t.handlers.login!('a@b.c', 'pw');
    t.gateway.last().answer.resolve(session('r1', 'a', 'expired'));
    await flush();
    if (refresh === 'refused') {
      t.gateway.last().answer.reject(new OstrelAuthError('rejected', 'gone'));
      await flush();
    }
    expect(t.lifecycle.start).not.toHaveBeenCalled();
    const form = t.calls.indexOf('showForm');
    expect(t.calls.slice(form)).toEqual(['showForm', errorKeys.length ? `error(${errorKeys[0]})` : 'error(null)', 'busy(false)']);
    expect(t.auth.isSignedIn()).toBe(false);
  });

  it('keeps the conversation screen with a restart button when the refresh cannot reach the service', async () => {
    const t = setUp();
    t.handlers.login!('a@b.c', 'pw');
    t.gateway.last().answer.resolve(session('r1', 'a', 'expired'));
    await flush();
    t.gateway.last().answer.reject(new OstrelAuthError('unreachable', 'down'));
    await flush();
    expect(t.calls).toContain('status(conversation.status.connectFailed,null,true)');
    expect(t.calls).not.toContain('showForm');
    expect(t.auth.isSignedIn()).toBe(true);
  });

  it('a failure thrown after the conversation screen is shown goes back to the form with its text', async () => {
    const t = setUp();
    t.instance.initialize.mockImplementationOnce(async () => {
      throw new TypeError('context lost');
    });
    t.handlers.login!('a@b.c', 'pw');
    t.gateway.last().answer.resolve(session('r1'));
    await flush();
    const shown = t.calls.indexOf('showControls');
    const form = t.calls.indexOf('showForm');
    expect(shown).toBeGreaterThan(-1);
    expect(form).toBeGreaterThan(shown);
    expect(t.calls.slice(form)).toEqual(['showForm', 'error(login.error.network)', 'busy(false)']);
    expect(t.auth.isSignedIn()).toBe(false);
  });
});

describe('session restore', () => {
  it('restores without the form; no stored token leaves the form untouched', async () => {
    const t = setUp();
    await t.restore();
    expect(t.calls).toEqual([]);

    t.vault.token = 'stored';
    const restore = t.restore();
    await flush();
    t.gateway.last().answer.resolve(session('r2'));
    await restore;
    expect(t.calls).toEqual(['error(null)', 'showControls', 'avatar.initialize', 'avatar.run', 'authNotice(null)', 'conversation.start']);
  });

  it('shows the offline text and tries again at each "online" until it succeeds', async () => {
    const t = setUp();
    t.vault.token = 'stored';
    const first = t.restore();
    await flush();
    t.gateway.last().answer.reject(new OstrelAuthError('unreachable', 'down'));
    await first;
    expect(t.calls).toEqual(['error(login.error.offlineRestore)']);

    t.events.dispatchEvent(new Event('online'));
    await flush();
    t.gateway.last().answer.reject(new TypeError('Failed to fetch'));
    await flush();
    expect(t.gateway.calls).toHaveLength(2);

    t.events.dispatchEvent(new Event('online'));
    t.events.dispatchEvent(new Event('online')); // one listener per unreachable result
    await flush();
    expect(t.gateway.calls).toHaveLength(3);
    t.gateway.last().answer.resolve(session('r2'));
    await flush();
    expect(t.calls.slice(-6)).toEqual(['error(null)', 'showControls', 'avatar.initialize', 'avatar.run', 'authNotice(null)', 'conversation.start']);
  });

  it('a restore finishing after a sign-in by hand does not run afterSignIn again', async () => {
    const t = setUp();
    t.vault.token = 'stored';
    const restore = t.restore();
    await flush();
    const lateRestore = t.gateway.last();
    t.handlers.login!('a@b.c', 'pw');
    t.gateway.last().answer.resolve(session('manual'));
    await flush();
    lateRestore.answer.resolve(session('restored'));
    await restore;
    await flush();
    expect(t.instance.initialize).toHaveBeenCalledTimes(1);
    expect(t.lifecycle.start).toHaveBeenCalledTimes(1);
    expect(t.gateway.revoked).toEqual(['restored']);
  });

  it('a sign-in by hand finishing after a restore starts no second avatar or conversation', async () => {
    const t = setUp();
    t.vault.token = 'stored';
    t.handlers.login!('a@b.c', 'pw');
    const manual = t.gateway.last();
    const restore = t.restore();
    await flush();
    t.gateway.last().answer.resolve(session('restored'));
    await restore;
    manual.answer.reject(new OstrelAuthError('rejected', 'x', 'auth.error.wrongCredentials'));
    await flush();
    expect(t.calls).not.toContain('error(auth.error.wrongCredentials)');

    expect(t.instance.initialize).toHaveBeenCalledTimes(1);
    await t.controller.afterSignIn();
    expect(t.instance.initialize).toHaveBeenCalledTimes(1);

    // After going back to the form the next sign-in starts both again.
    t.handlers.signOut!();
    t.handlers.login!('a@b.c', 'pw');
    t.gateway.last().answer.resolve(session('manual'));
    await flush();
    expect(t.instance.initialize).toHaveBeenCalledTimes(2);
    expect(t.lifecycle.start).toHaveBeenCalledTimes(2);
  });

  it('an afterSignIn overtaken by sign-out starts nothing more', async () => {
    const t = setUp();
    const init = deferred<boolean>();
    t.instance.initialize.mockImplementationOnce(() => init.promise);
    t.handlers.login!('a@b.c', 'pw');
    t.gateway.last().answer.resolve(session('r1'));
    await flush();
    t.handlers.signOut!();
    init.resolve(true);
    await flush();
    expect(t.instance.run).not.toHaveBeenCalled();
    expect(t.lifecycle.start).not.toHaveBeenCalled();
  });
});
