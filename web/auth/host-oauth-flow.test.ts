import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { setHostBridge } from '../shell/bridge';
import { installFakeHost, type FakeHost } from '../shell/testing/fake-host';
import { signInThroughBrowser } from './browser-sign-in';
import { authFactories } from './factories';
import { HostOAuthFlow, OAUTH_TIMEOUT_MS, readCallback } from './host-oauth-flow';

const DEEP_LINK_NEW_URL_EVENT = 'deep-link://new-url';
import { BrowserOAuthFlow } from './oauth-flow';

const STATE = 'c3RhdGUtb2YtdGhpcy10cnk';
const AUTHORIZE = 'https://login.example.test/oauth2/authorize?state=' + STATE;
const callback = (query: string) => `us.tamsor.desktop:/auth/callback?${query}`;

// Lets the bridge's promise chains run (timers are fake, setImmediate is not).
const flush = () => new Promise((resolve) => setImmediate(resolve));

let host: FakeHost;

/** Flushes until the opener has been asked (the PKCE digest may take a while under load). */
async function untilOpened(): Promise<void> {
  const deadline = Date.now() + 5000;
  while (!host.calls.some((c) => c.name === 'plugin:opener|open_url')) {
    if (Date.now() > deadline) throw new Error('the authorize page was never opened');
    await flush();
  }
  await flush();
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  host = installFakeHost();
  host.answers.set('plugin:event|listen', { value: 7 });
  host.answers.set('plugin:event|unlisten', { value: null });
  host.answers.set('plugin:opener|open_url', { value: null });
  host.answers.set('plugin:deep-link|get_current', { value: null });
});

afterEach(() => {
  setHostBridge(null);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const names = () => host.calls.map((c) => c.name);

/** Starts a run and waits until the authorize page has been handed to the opener. */
async function started(flow = new HostOAuthFlow()) {
  const result = flow.run(AUTHORIZE, STATE);
  // Recorded now, checked by the test; keeps an early rejection from counting as unhandled.
  result.catch(() => undefined);
  await untilOpened();
  return { result };
}

describe('reading the callback', () => {
  it.each([
    ['the code of a matching callback', callback(`state=${STATE}&code=abc`), { code: 'abc' }],
    ['the scheme in capitals', `US.TAMSOR.DESKTOP:/auth/callback?code=abc&state=${STATE}`, { code: 'abc' }],
    ['another attempt', callback('state=older&code=abc'), null],
    ['no state', callback('code=abc'), null],
    ['the state twice', callback(`state=${STATE}&state=other&code=abc`), null],
    ['another path', `us.tamsor.desktop:/auth/callback/x?state=${STATE}&code=abc`, null],
    ['an authority', `us.tamsor.desktop://evil/auth/callback?state=${STATE}&code=abc`, null],
    ['another scheme', `https://evil.test/auth/callback?state=${STATE}&code=abc`, null],
    ['not a URL', 'auth/callback', null],
  ])('%s', (_what, text, expected) => {
    expect(readCallback(text, STATE)).toEqual(expected);
  });

  it.each([
    [
      callback(`state=${STATE}&error=access_denied&code=abc`),
      { kind: 'rejected', textKey: 'auth.error.googleRejected', message: 'Google 側で認められませんでした: access_denied' },
    ],
    [callback(`state=${STATE}`), { kind: 'unreachable', textKey: null, message: 'コールバックに認可コードがありません' }],
    [callback(`state=${STATE}&code=`), { kind: 'unreachable', textKey: null }],
    [callback(`state=${STATE}&code=a&code=b`), { kind: 'unreachable', textKey: null }],
  ])('%s fails the attempt', (text, expected) => {
    const outcome = readCallback(text, STATE);
    expect(outcome).not.toBeNull();
    expect(outcome && 'error' in outcome ? outcome.error : outcome).toMatchObject(expected);
  });
});

describe('HostOAuthFlow', () => {
  it('listens before it opens, skips other links and completes with the first matching callback', async () => {
    const { result } = await started();
    expect(names().slice(0, 2)).toEqual(['plugin:event|listen', 'plugin:opener|open_url']);
    expect(host.calls[0]!.args).toMatchObject({ event: DEEP_LINK_NEW_URL_EVENT });
    expect(host.calls[1]!.args).toEqual({ url: AUTHORIZE });

    host.emit(DEEP_LINK_NEW_URL_EVENT, [callback('state=older&code=stale')]);
    host.emit(DEEP_LINK_NEW_URL_EVENT, 'not a list');
    host.emit(DEEP_LINK_NEW_URL_EVENT, ['https://elsewhere.test/', callback(`state=${STATE}&code=fresh`), callback(`state=${STATE}&code=late`)]);
    await expect(result).resolves.toBe('fresh');
    expect(names()).toContain('plugin:event|unlisten');
    expect(vi.getTimerCount()).toBe(0);
    // Later links find nobody listening.
    expect(() => host.emit(DEEP_LINK_NEW_URL_EVENT, [callback(`state=${STATE}&error=x`)])).not.toThrow();
  });

  it('takes a callback that the host kept as its current link', async () => {
    host.answers.set('plugin:deep-link|get_current', { value: [callback(`state=${STATE}&code=kept`)] });
    await expect((await started()).result).resolves.toBe('kept');
  });

  it('a refusal from Google ends the attempt', async () => {
    const { result } = await started();
    host.emit(DEEP_LINK_NEW_URL_EVENT, [callback(`code=abc&error=access_denied&state=${STATE}`)]);
    await expect(result).rejects.toMatchObject({ kind: 'rejected', textKey: 'auth.error.googleRejected' });
  });

  it('times out after five minutes and then drops late callbacks', async () => {
    const { result } = await started();
    let outcome: unknown = 'pending';
    result.then(
      (v) => (outcome = v),
      (e: unknown) => (outcome = e),
    );
    vi.advanceTimersByTime(OAUTH_TIMEOUT_MS - 1);
    await flush();
    expect(outcome).toBe('pending');
    vi.advanceTimersByTime(1);
    await expect(result).rejects.toMatchObject({ kind: 'rejected', textKey: 'auth.error.timeout', message: 'ログインが完了しませんでした（時間切れ）' });
    expect(names()).toContain('plugin:event|unlisten');
    host.emit(DEEP_LINK_NEW_URL_EVENT, [callback(`state=${STATE}&code=late`)]);
    await expect(result).rejects.toMatchObject({ textKey: 'auth.error.timeout' });
  });

  it('passes a refused opening on unchanged and stops waiting', async () => {
    host.answers.set('plugin:opener|open_url', { error: 'Not allowed to open url https://login.example.test/' });
    const { result } = await started();
    await expect(result).rejects.toBe('Not allowed to open url https://login.example.test/');
    expect(names()).toContain('plugin:event|unlisten');
    expect(vi.getTimerCount()).toBe(0);
  });

  it('opens nothing when it cannot listen', async () => {
    host.answers.set('plugin:event|listen', { error: 'plugin:event|listen not allowed' });
    await expect(new HostOAuthFlow().run(AUTHORIZE, STATE)).rejects.toBe('plugin:event|listen not allowed');
    expect(names()).not.toContain('plugin:opener|open_url');
    expect(vi.getTimerCount()).toBe(0);
  });

  it('hands the code to the exchange with the state it was opened with', async () => {
    const config = { region: 'ap-northeast-1', userPoolClientId: 'client0id', domain: 'login.example.test', endpoint: '' };
    const fetchImpl = vi.fn(async () => new Response(JSON.stringify({ access_token: 'acc', expires_in: 60 }), { status: 200 }));
    const signedIn = signInThroughBrowser(config, new HostOAuthFlow(), fetchImpl as unknown as typeof fetch);
    await untilOpened();
    const opened = new URL(String(host.calls.find((c) => c.name === 'plugin:opener|open_url')!.args['url']));
    host.emit(DEEP_LINK_NEW_URL_EVENT, [callback(`code=from-google&state=${opened.searchParams.get('state')}`)]);
    await expect(signedIn).resolves.toMatchObject({ accessToken: 'acc' });
    expect(String((fetchImpl.mock.calls[0] as unknown as [string, RequestInit])[1].body)).toContain('&code=from-google&');
  });

  it('is the flow of the host; a plain browser keeps the one that refuses', () => {
    const make = authFactories(null);
    expect(make.oauthFlow(true)).toBeInstanceOf(HostOAuthFlow);
    expect(make.oauthFlow(false)).toBeInstanceOf(BrowserOAuthFlow);
  });
});
