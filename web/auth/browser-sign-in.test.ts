import { describe, expect, it, vi } from 'vitest';
import { makeAuthorizeRequest, signInThroughBrowser } from './browser-sign-in';
import { BrowserOAuthFlow, type OAuthFlow } from './oauth-flow';
import type { UserPoolConfig } from './user-pool-config';

const CONFIG: UserPoolConfig = { region: 'ap-northeast-1', userPoolClientId: 'client0id', domain: 'login.example.test', endpoint: '' };

describe('browser sign-in', () => {
  it('builds the authorize address as an HTML form query with a fresh PKCE pair', async () => {
    const request = await makeAuthorizeRequest(CONFIG);
    const url = new URL(request.url);
    expect(`${url.origin}${url.pathname}`).toBe('https://login.example.test/oauth2/authorize');
    expect(request.url).toContain('&redirect_uri=us.tamsor.desktop%3A%2Fauth%2Fcallback&scope=openid+email+profile&');
    expect([...url.searchParams.keys()]).toEqual([
      'response_type',
      'identity_provider',
      'client_id',
      'redirect_uri',
      'scope',
      'state',
      'code_challenge',
      'code_challenge_method',
    ]);
    expect(request.verifier).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(request.state).toMatch(/^[A-Za-z0-9_-]{22}$/);
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(request.verifier)));
    const challenge = btoa(String.fromCharCode(...digest))
      .replace(/\+/g, '-')
      .replace(/\//g, '_')
      .replace(/=+$/, '');
    expect(url.searchParams.get('code_challenge')).toBe(challenge);
    expect((await makeAuthorizeRequest(CONFIG)).state).not.toBe(request.state);
  });

  const flow: OAuthFlow = { run: async () => 'the-code' };
  const answering = (status: number, body: string) => vi.fn(async () => new Response(body, { status })) as unknown as typeof fetch;

  it('exchanges the code with the verifier and no secret', async () => {
    const fetchImpl = answering(200, JSON.stringify({ access_token: 'acc', expires_in: 3600, refresh_token: 'ref' }));
    const session = await signInThroughBrowser(CONFIG, flow, fetchImpl);
    expect(session).toMatchObject({ accessToken: 'acc', refreshToken: 'ref', displayName: '' });
    const [url, init] = (fetchImpl as unknown as ReturnType<typeof vi.fn>).mock.calls[0] as [string, RequestInit];
    expect(url).toBe('https://login.example.test/oauth2/token');
    expect(init.headers).toEqual({ 'Content-Type': 'application/x-www-form-urlencoded' });
    expect(String(init.body)).toMatch(
      /^grant_type=authorization_code&client_id=client0id&code=the-code&redirect_uri=us.tamsor.desktop%3A%2Fauth%2Fcallback&code_verifier=[A-Za-z0-9_-]{43}$/,
    );
  });

  it.each([
    [401, '{}', { kind: 'rejected', textKey: 'auth.error.rejected' }],
    [400, '{}', { kind: 'rejected', textKey: 'auth.error.rejected' }],
    [502, '', { kind: 'unreachable', message: '認証サーバーが応答しません (502)' }],
    [200, '{"access_token":"a","expires_in":"3600"}', { kind: 'unreachable', message: '認証サーバーの応答が想定と違います' }],
  ])('a token reply %i %s fails as %j', async (status, body, expected) => {
    await expect(signInThroughBrowser(CONFIG, flow, answering(status, body))).rejects.toMatchObject(expected);
  });

  it('without the host the flow is unavailable and nothing is sent', async () => {
    const fetchImpl = answering(200, '{}');
    await expect(signInThroughBrowser(CONFIG, new BrowserOAuthFlow(), fetchImpl)).rejects.toMatchObject({
      kind: 'unreachable',
      message: 'ブラウザ経由のログインはデスクトップアプリでのみ使えます',
    });
    expect(fetchImpl).not.toHaveBeenCalled();
  });
});
