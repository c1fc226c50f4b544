// @vitest-environment node
// Every user-pool request against a server that accepts the connection and never answers.
import { createServer, type Server, type Socket } from 'node:net';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { AuthSession } from './auth-session';
import { CognitoGateway } from './cognito-gateway';
import { OstrelAuthError } from './errors';
import { createSignInController, type SignInView } from './sign-in-controller';
import { MemoryVault } from './testing/fakes';
import { USER_POOL_TIMEOUT_MS, type UserPoolConfig } from './user-pool-config';

/** Takes connections, reads what arrives and never writes a byte. */
let server: Server;
let address = '';
const sockets: Socket[] = [];
let received = 0;
let onReceived: (() => void) | null = null;

beforeAll(async () => {
  server = createServer((socket) => {
    sockets.push(socket);
    socket.on('data', () => {
      received += 1;
      onReceived?.();
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as { port: number };
  address = `127.0.0.1:${port}`;
});
afterAll(async () => {
  for (const socket of sockets) socket.destroy();
  await new Promise((resolve) => server.close(resolve));
});

beforeEach(() => {
  received = 0;
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** Resolves once the server has read something new: the request is on its way. */
function requestArrives(): Promise<void> {
  const before = received;
  return new Promise((resolve) => {
    onReceived = () => {
      if (received > before) resolve();
    };
  });
}

/** Lets the network layer run a few turns on the real event loop. */
const realTurns = () => new Promise((resolve) => setImmediate(resolve));

function gateway(): CognitoGateway {
  // The token exchange goes to https on the hosted domain: a TLS handshake that never gets an answer.
  const config: UserPoolConfig = {
    region: 'ap-northeast-1',
    userPoolClientId: 'abcdefghijklmnopqrstuvwxyz',
    domain: address,
    endpoint: `http://${address}/`,
  };
  return new CognitoGateway(config, { run: async () => 'auth-code' });
}

describe('user-pool requests that get no answer', () => {
  it('end the sign-in with the network text after the limit, and free the form', async () => {
    const calls: string[] = [];
    const handlers: { login?: (email: string, password: string) => void } = {};
    const view: SignInView = {
      setLoginBusy: (busy) => void calls.push(`busy(${busy})`),
      setLoginError: (text) => void calls.push(`error(${text?.key ?? null})`),
      setAuthNotice: () => undefined,
      setConversationStatus: () => undefined,
      setQuotaWarning: () => undefined,
      clearLoginInputs: () => undefined,
      showControls: () => void calls.push('showControls'),
      showForm: () => undefined,
      getStage: () => ({}) as HTMLElement,
      setOnLogin: (handler) => (handlers.login = handler),
      setOnGoogleLogin: () => undefined,
      setOnSignOut: () => undefined,
    };
    createSignInController(view, new AuthSession(gateway(), new MemoryVault()), null, null, null, { debugUi: false });

    const arrived = requestArrives();
    handlers.login!('a@b.c', 'pw');
    await arrived;
    await vi.advanceTimersByTimeAsync(USER_POOL_TIMEOUT_MS - 1);
    await realTurns();
    expect(calls).toEqual(['busy(true)']);

    await vi.advanceTimersByTimeAsync(1);
    await vi.waitFor(() => expect(calls).toEqual(['busy(true)', 'error(login.error.network)', 'busy(false)']));
  });

  it.each([
    ['refresh', (g: CognitoGateway) => g.refresh('stored-ref')],
    ['the token exchange of the browser sign-in', (g: CognitoGateway) => g.signInWithBrowser()],
  ])('fail %s as unreachable after the limit', async (_name, operation) => {
    const arrived = requestArrives();
    const outcome = operation(gateway()).then(
      () => null,
      (error: unknown) => error,
    );
    await arrived;
    await vi.advanceTimersByTimeAsync(USER_POOL_TIMEOUT_MS);
    const error = await outcome;
    expect(error).toBeInstanceOf(OstrelAuthError);
    expect(error).toMatchObject({ kind: 'unreachable', textKey: null });
    expect((error as Error).message).toBe(`認証サーバーに接続できません (${USER_POOL_TIMEOUT_MS} ms 以内に応答がありません)`);
  });

  it('give up the revocation after the limit, and sign-out completes', async () => {
    const arrived = requestArrives();
    const done = gateway().signOut({ displayName: '', accessToken: 'a', expiresAt: '', refreshToken: 'r1' });
    await arrived;
    await vi.advanceTimersByTimeAsync(USER_POOL_TIMEOUT_MS);
    await expect(done).resolves.toBeUndefined();
  });
});
