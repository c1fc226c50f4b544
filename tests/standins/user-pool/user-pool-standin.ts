// Loopback stand-in for the user pool's identity service: the cognito-local emulator in a child
// process, behind a small proxy of ours that adds what the real service answers and the emulator
// lacks, and that a test can tell to fail. Pool, client and users are seeded at start into a
// temporary folder; nothing it generates is kept.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer, type ServerResponse } from 'node:http';
import type { AddressInfo, Socket } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { readBody } from '../http-body';

/** What the proxy does with the next requests instead of passing them on. */
export type UserPoolFailure =
  /** Closes the connection without an answer: a network failure for the page. */
  | 'noAnswer'
  /** HTTP 500 without a body. */
  | 'serverError'
  /** 200 with a body that is not JSON. */
  | 'unexpectedBody'
  /** 200 naming a challenge instead of tokens. */
  | 'challenge';

export interface UserPoolUser {
  email: string;
  password: string;
  name?: string;
}

export interface RecordedCall {
  target: string;
  body: Record<string, unknown>;
}

export interface UserPoolStandin {
  /** The endpoint the page posts to, e.g. "http://127.0.0.1:47329/". */
  readonly url: string;
  /** The app client id the page sends; the proxy maps it to the emulator's own. */
  readonly clientId: string;
  readonly calls: RecordedCall[];
  /** Refresh tokens revoked through RevokeToken. */
  readonly revoked: string[];
  /** Fails every request from now on in the given way; null passes them on again. */
  setFailure(failure: UserPoolFailure | null): void;
  close(): Promise<void>;
}

export interface UserPoolOptions {
  /** Fixed port of the proxy (the page's endpoint is built in); 0 picks a free one. */
  port?: number;
  /** The client id the page is built with: 26 lower-case letters and digits. */
  clientId?: string;
  users?: UserPoolUser[];
  expiresInSeconds?: number;
}

export const TEST_CLIENT_ID = 'ostrelteste2eclient0000000';
export const TEST_USER: UserPoolUser = { email: 'aiko@ostrel.test', password: 'Correct-Horse-9', name: 'Aiko' };

const web = join(__dirname, '..', '..', '..', 'web');
const EMULATOR = join(web, 'node_modules', 'cognito-local', 'lib', 'bin', 'start.js');

async function freePort(): Promise<number> {
  const server = createServer();
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  await new Promise((resolve) => server.close(resolve));
  return port;
}

async function callEmulator(base: string, target: string, body: object): Promise<Record<string, unknown>> {
  const response = await fetch(base, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-amz-json-1.1', 'X-Amz-Target': `AWSCognitoIdentityProviderService.${target}` },
    body: JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${target} failed: ${response.status} ${text}`);
  return text === '' ? {} : (JSON.parse(text) as Record<string, unknown>);
}

async function startEmulator(): Promise<{ child: ChildProcess; base: string; dir: string }> {
  const dir = mkdtempSync(join(tmpdir(), 'ostrel-user-pool-'));
  const port = await freePort();
  // The emulator ends with its standard input, so it never outlives a test run that was cut short.
  const guard = `process.stdin.on('end', () => process.exit(0)); process.stdin.resume(); require(${JSON.stringify(EMULATOR)});`;
  const child = spawn(process.execPath, ['-e', guard], {
    cwd: dir,
    env: { ...process.env, PORT: String(port), HOST: '127.0.0.1' },
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  const base = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 200; i++) {
    if (child.exitCode !== null) throw new Error(`the user-pool emulator ended with ${child.exitCode}`);
    try {
      await fetch(base, { method: 'GET' });
      return { child, base, dir };
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
  child.kill();
  throw new Error('the user-pool emulator did not start');
}

function reply(response: ServerResponse, status: number, body: string, type = 'application/x-amz-json-1.1'): void {
  response.writeHead(status, { 'Content-Type': type, 'Access-Control-Allow-Origin': '*' });
  response.end(body);
}

const notAuthorized = (message: string) => JSON.stringify({ __type: 'NotAuthorizedException', message });

export async function startUserPoolStandin(options: UserPoolOptions = {}): Promise<UserPoolStandin> {
  const emulator = await startEmulator();
  const stopEmulator = () => {
    emulator.child.kill();
    rmSync(emulator.dir, { recursive: true, force: true });
  };
  try {
    return await startProxy(emulator.base, options, stopEmulator);
  } catch (error) {
    stopEmulator();
    throw error;
  }
}

async function startProxy(emulatorBase: string, options: UserPoolOptions, stopEmulator: () => void): Promise<UserPoolStandin> {
  const clientId = options.clientId ?? TEST_CLIENT_ID;
  const expiresIn = options.expiresInSeconds ?? 3600;
  const emulator = { base: emulatorBase };

  const pool = await callEmulator(emulator.base, 'CreateUserPool', { PoolName: 'ostrel-test' });
  const poolId = (pool['UserPool'] as { Id: string }).Id;
  const client = await callEmulator(emulator.base, 'CreateUserPoolClient', {
    UserPoolId: poolId,
    ClientName: 'ostrel-desktop',
    ExplicitAuthFlows: ['ALLOW_USER_PASSWORD_AUTH', 'ALLOW_REFRESH_TOKEN_AUTH'],
  });
  const emulatorClientId = (client['UserPoolClient'] as { ClientId: string }).ClientId;
  for (const user of options.users ?? [TEST_USER]) {
    const attributes = [{ Name: 'email', Value: user.email }, { Name: 'email_verified', Value: 'true' }];
    if (user.name !== undefined) attributes.push({ Name: 'name', Value: user.name });
    await callEmulator(emulator.base, 'AdminCreateUser', {
      UserPoolId: poolId,
      Username: user.email,
      UserAttributes: attributes,
      MessageAction: 'SUPPRESS',
    });
    await callEmulator(emulator.base, 'AdminSetUserPassword', {
      UserPoolId: poolId,
      Username: user.email,
      Password: user.password,
      Permanent: true,
    });
  }

  const calls: RecordedCall[] = [];
  const revoked: string[] = [];
  let failure: UserPoolFailure | null = null;
  const sockets = new Set<Socket>();

  async function forward(target: string, body: Record<string, unknown>): Promise<{ status: number; text: string }> {
    const mapped = body['ClientId'] === clientId ? { ...body, ClientId: emulatorClientId } : body;
    const response = await fetch(emulator.base, {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-amz-json-1.1', 'X-Amz-Target': `AWSCognitoIdentityProviderService.${target}` },
      body: JSON.stringify(mapped),
    });
    return { status: response.status, text: await response.text() };
  }

  async function handle(target: string, body: Record<string, unknown>): Promise<{ status: number; text: string }> {
    if (body['ClientId'] !== clientId) return { status: 400, text: notAuthorized('Client is not known') };
    if (target === 'RevokeToken') {
      if (typeof body['Token'] === 'string') revoked.push(body['Token']);
      return { status: 200, text: '{}' };
    }
    if (target !== 'InitiateAuth') return forward(target, body);
    const parameters = (body['AuthParameters'] ?? {}) as Record<string, unknown>;
    if (body['AuthFlow'] === 'REFRESH_TOKEN_AUTH' && revoked.includes(String(parameters['REFRESH_TOKEN']))) {
      return { status: 400, text: notAuthorized('Refresh Token has been revoked') };
    }
    const answer = await forward(target, body);
    if (answer.status >= 400) {
      // The emulator names a wrong password its own way; the service says NotAuthorizedException.
      const type = (JSON.parse(answer.text || '{}') as { __type?: string }).__type ?? '';
      if (/InvalidPassword|PasswordResetRequired/.test(type)) {
        return { status: 400, text: notAuthorized('Incorrect username or password.') };
      }
      return answer;
    }
    const parsed = JSON.parse(answer.text) as { AuthenticationResult?: Record<string, unknown> };
    if (parsed.AuthenticationResult !== undefined) {
      parsed.AuthenticationResult['ExpiresIn'] ??= expiresIn;
      parsed.AuthenticationResult['TokenType'] ??= 'Bearer';
    }
    return { status: 200, text: JSON.stringify(parsed) };
  }

  const server = createServer((request, response) => {
    void (async () => {
      if (request.method === 'OPTIONS') {
        response.writeHead(204, {
          'Access-Control-Allow-Origin': '*',
          'Access-Control-Allow-Methods': 'POST',
          'Access-Control-Allow-Headers': 'Content-Type, X-Amz-Target',
          'Access-Control-Max-Age': '0',
        });
        response.end();
        return;
      }
      const text = await readBody(request);
      const target = String(request.headers['x-amz-target'] ?? '').replace(/^AWSCognitoIdentityProviderService\./, '');
      let body: Record<string, unknown> = {};
      try {
        body = JSON.parse(text) as Record<string, unknown>;
      } catch {
        // recorded as empty
      }
      calls.push({ target, body });
      switch (failure) {
        case 'noAnswer':
          request.socket.destroy();
          return;
        case 'serverError':
          reply(response, 500, '');
          return;
        case 'unexpectedBody':
          reply(response, 200, '<html>maintenance</html>', 'text/html');
          return;
        case 'challenge':
          reply(response, 200, JSON.stringify({ ChallengeName: 'NEW_PASSWORD_REQUIRED', Session: 'session', ChallengeParameters: {} }));
          return;
        case null:
          break;
      }
      const answer = await handle(target, body);
      reply(response, answer.status, answer.text);
    })().catch((error: unknown) => {
      reply(response, 500, JSON.stringify({ __type: 'InternalErrorException', message: String(error) }));
    });
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port ?? 0, '127.0.0.1', resolve);
  });
  const { port } = server.address() as AddressInfo;

  return {
    url: `http://127.0.0.1:${port}/`,
    clientId,
    calls,
    revoked,
    setFailure(next) {
      failure = next;
    },
    async close() {
      for (const socket of sockets) socket.destroy();
      await new Promise((resolve) => server.close(resolve));
      stopEmulator();
    },
  };
}

/**
 * The deployment values a test build of the application carries so that it signs in against this
 * stand-in (page: VITE_*, host content security policy: OSTREL_*). The port is fixed because the
 * page has its endpoint built in.
 */
export const TEST_USER_POOL_PORT = 47329;
export const TEST_BUILD_VALUES = {
  VITE_COGNITO_REGION: 'ap-northeast-1',
  VITE_COGNITO_CLIENT_ID: TEST_CLIENT_ID,
  VITE_COGNITO_DOMAIN: 'auth.ostrel.test',
  VITE_COGNITO_ENDPOINT: `http://127.0.0.1:${TEST_USER_POOL_PORT}/`,
  OSTREL_COGNITO_ENDPOINT: `http://127.0.0.1:${TEST_USER_POOL_PORT}`,
  OSTREL_COGNITO_DOMAIN: 'https://auth.ostrel.test',
} as const;
