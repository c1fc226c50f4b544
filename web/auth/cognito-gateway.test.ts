import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CognitoGateway } from './cognito-gateway';
import { OstrelAuthError } from './errors';
import { BrowserOAuthFlow } from './oauth-flow';
import type { UserPoolConfig } from './user-pool-config';

const CONFIG: UserPoolConfig = {
  region: 'ap-northeast-1',
  userPoolClientId: 'abcdefghijklmnopqrstuvwxyz',
  domain: 'login.example.test',
  endpoint: '',
};

interface Sent {
  url: string;
  init: RequestInit;
}

function gatewayAnswering(answer: () => Promise<Response>, config: UserPoolConfig = CONFIG) {
  const sent: Sent[] = [];
  const fetchImpl = vi.fn(async (url: RequestInfo | URL, init?: RequestInit) => {
    sent.push({ url: String(url), init: init ?? {} });
    return answer();
  }) as unknown as typeof fetch;
  return { gateway: new CognitoGateway(config, new BrowserOAuthFlow(), fetchImpl), sent };
}

const json = (status: number, body: unknown) => async () => new Response(JSON.stringify(body), { status });
const idToken = (claims: object) => `h.${btoa(String.fromCharCode(...new TextEncoder().encode(JSON.stringify(claims)))).replace(/=+$/, '')}.s`;

const NOW = Date.UTC(2026, 0, 2, 3, 4, 5, 678);
beforeEach(() => vi.useFakeTimers({ now: NOW, toFake: ['Date'] }));
afterEach(() => vi.useRealTimers());

describe('CognitoGateway requests', () => {
  it('sends the password sign-in with the normalised e-mail and the password as typed', async () => {
    const { gateway, sent } = gatewayAnswering(
      json(200, {
        AuthenticationResult: { AccessToken: 'acc', IdToken: idToken({ name: 'Aiko 愛子' }), RefreshToken: 'ref', ExpiresIn: 3600 },
        ChallengeParameters: {},
      }),
    );
    const session = await gateway.signIn({ email: '  Aiko@Example.COM \t', password: ' pa ss ' });

    expect(sent).toHaveLength(1);
    expect(sent[0]!.url).toBe('https://cognito-idp.ap-northeast-1.amazonaws.com/');
    expect(sent[0]!.init.method).toBe('POST');
    expect(sent[0]!.init.headers).toEqual({
      'Content-Type': 'application/x-amz-json-1.1',
      'X-Amz-Target': 'AWSCognitoIdentityProviderService.InitiateAuth',
    });
    expect(sent[0]!.init.body).toBe(
      '{"AuthFlow":"USER_PASSWORD_AUTH","ClientId":"abcdefghijklmnopqrstuvwxyz",' + '"AuthParameters":{"USERNAME":"aiko@example.com","PASSWORD":" pa ss "}}',
    );
    expect(session).toEqual({
      displayName: 'Aiko 愛子',
      accessToken: 'acc',
      expiresAt: '2026-01-02T04:04:05.678Z',
      refreshToken: 'ref',
    });
  });

  it('refreshes with the stored token and keeps it when the reply carries none', async () => {
    const { gateway, sent } = gatewayAnswering(
      json(200, { AuthenticationResult: { AccessToken: 'acc2', IdToken: idToken({ email: 'a@b.c' }), ExpiresIn: 60 } }),
    );
    const session = await gateway.refresh('stored-ref');
    expect(sent[0]!.init.body).toBe(
      '{"AuthFlow":"REFRESH_TOKEN_AUTH","ClientId":"abcdefghijklmnopqrstuvwxyz","AuthParameters":{"REFRESH_TOKEN":"stored-ref"}}',
    );
    expect(session).toEqual({ displayName: 'a@b.c', accessToken: 'acc2', expiresAt: '2026-01-02T03:05:05.678Z', refreshToken: 'stored-ref' });
  });

  it('revokes the refresh token at sign-out, ignores failures, and sends nothing without one', async () => {
    const { gateway, sent } = gatewayAnswering(async () => {
      throw new TypeError('Failed to fetch');
    });
    const session = { displayName: '', accessToken: 'a', expiresAt: '', refreshToken: 'r1' };
    await expect(gateway.signOut(session)).resolves.toBeUndefined();
    expect(sent[0]!.init.headers).toEqual({
      'Content-Type': 'application/x-amz-json-1.1',
      'X-Amz-Target': 'AWSCognitoIdentityProviderService.RevokeToken',
    });
    expect(sent[0]!.init.body).toBe('{"Token":"r1","ClientId":"abcdefghijklmnopqrstuvwxyz"}');

    await gateway.signOut({ ...session, refreshToken: null });
    await gateway.signOut(null);
    expect(sent).toHaveLength(1);
  });

  it('uses the configured endpoint instead of the regional one', async () => {
    const { gateway, sent } = gatewayAnswering(json(200, { AuthenticationResult: { AccessToken: 'a', ExpiresIn: 1 } }), {
      ...CONFIG,
      endpoint: 'http://127.0.0.1:9229/',
    });
    await gateway.refresh('t');
    expect(sent[0]!.url).toBe('http://127.0.0.1:9229/');
  });

  it('refuses password and browser sign-in without full configuration, but still refreshes', async () => {
    const { gateway, sent } = gatewayAnswering(json(200, { AuthenticationResult: { AccessToken: 'a', ExpiresIn: 1 } }), {
      ...CONFIG,
      domain: '',
    });
    expect(gateway.isReal()).toBe(false);
    for (const attempt of [gateway.signIn({ email: 'a@b.c', password: 'p' }), gateway.signInWithBrowser()]) {
      await expect(attempt).rejects.toMatchObject({ kind: 'notConfigured', message: 'Cognito の接続先が設定されていません', textKey: null });
    }
    expect(sent).toHaveLength(0);
    await gateway.refresh('t');
    expect(sent).toHaveLength(1);
  });
});

describe('CognitoGateway failures', () => {
  const cases: [string, () => Promise<Response>, Partial<OstrelAuthError> | 'passes through'][] = [
    [
      'network failure',
      async () => {
        throw new TypeError('Failed to fetch');
      },
      { kind: 'unreachable', message: '認証サーバーに接続できません (Failed to fetch)' },
    ],
    [
      'NotAuthorizedException',
      json(400, { __type: 'NotAuthorizedException', message: 'x' }),
      { kind: 'rejected', textKey: 'auth.error.wrongCredentials', message: 'メールアドレスまたはパスワードが違います' },
    ],
    [
      'namespaced UserNotConfirmedException',
      json(400, { __type: 'com.amazonaws#UserNotConfirmedException' }),
      { kind: 'rejected', textKey: 'auth.error.wrongCredentials' },
    ],
    ['UserNotFoundException', json(400, { __type: 'UserNotFoundException' }), { kind: 'rejected', textKey: 'auth.error.wrongCredentials' }],
    [
      'other service error',
      json(400, { __type: 'TooManyRequestsException' }),
      { kind: 'unreachable', message: '認証サーバーが応答しません (TooManyRequestsException)', textKey: null },
    ],
    ['500 without a body', async () => new Response(null, { status: 500 }), { kind: 'unreachable', message: '認証サーバーが応答しません (500)' }],
    ['error body that is not JSON', async () => new Response('<html>', { status: 502 }), { kind: 'unreachable', message: '認証サーバーが応答しません (502)' }],
    [
      'challenge instead of tokens',
      json(200, { ChallengeName: 'NEW_PASSWORD_REQUIRED', Session: 's' }),
      { kind: 'unreachable', message: '認証サーバーが想定外の手順を要求しました' },
    ],
    ['2xx body that is not JSON', async () => new Response('nope', { status: 200 }), 'passes through'],
    ['ExpiresIn not a number', json(200, { AuthenticationResult: { AccessToken: 'a', ExpiresIn: '3600' } }), 'passes through'],
  ];

  it.each(cases)('%s', async (_name, answer, expected) => {
    const { gateway } = gatewayAnswering(answer);
    const error = await gateway.signIn({ email: 'a@b.c', password: 'p' }).catch((e: unknown) => e);
    if (expected === 'passes through') {
      expect(error).toBeInstanceOf(Error);
      expect(error).not.toBeInstanceOf(OstrelAuthError);
    } else {
      expect(error).toBeInstanceOf(OstrelAuthError);
      expect(error).toMatchObject(expected);
    }
  });
});
