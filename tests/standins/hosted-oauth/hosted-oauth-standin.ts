// Loopback stand-in for the user pool's hosted sign-in domain: the OAuth authorize endpoint (with
// the Google sign-in behind it already done) and the token endpoint, over HTTPS with a certificate
// made at start. The application reaches it under its real host name through Chromium flags that
// map the name to the loopback port and accept the certificate; nothing else is changed for tests.
import { execFileSync } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { request as httpsRequest, createServer } from 'node:https';
import type { ServerResponse } from 'node:http';
import type { AddressInfo, Socket } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { readBody } from '../http-body';

export const REDIRECT_URI = 'us.tamsor.desktop:/auth/callback';

export interface OAuthTokens {
  access_token: string;
  expires_in: number;
  id_token?: string;
  refresh_token?: string;
}

export interface TokenRequest {
  /** The form pairs in the order they were sent. */
  pairs: [string, string][];
  contentType: string;
  status: number;
}

export interface HostedOAuthOptions {
  /** The hosted domain's host name, as the application is built with it. */
  domain: string;
  clientId: string;
  /** Tokens for a code that was exchanged correctly; default: made-up tokens for "Aiko". */
  issueTokens?: () => Promise<OAuthTokens>;
}

export interface HostedOAuthStandin {
  readonly domain: string;
  readonly port: number;
  /** For QTWEBENGINE_CHROMIUM_FLAGS: routes the domain here and accepts the certificate. */
  readonly chromiumFlags: string;
  readonly tokenRequests: TokenRequest[];
  /**
   * What the system browser does with an authorize address: asks the authorize endpoint and
   * returns where it redirects to. `deny` plays a user who refuses at Google.
   */
  authorize(url: string, options?: { deny?: boolean }): Promise<string>;
  close(): Promise<void>;
}

interface Grant {
  challenge: string;
  used: boolean;
}

const base64Url = (bytes: Buffer) => bytes.toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

function fakeIdToken(claims: Record<string, unknown>): string {
  const part = (value: object) => base64Url(Buffer.from(JSON.stringify(value)));
  return `${part({ alg: 'none' })}.${part(claims)}.`;
}

const defaultTokens = async (): Promise<OAuthTokens> => ({
  access_token: `access-${base64Url(randomBytes(12))}`,
  expires_in: 3600,
  id_token: fakeIdToken({ name: 'Aiko', email: 'aiko@ostrel.test' }),
  refresh_token: `refresh-${base64Url(randomBytes(12))}`,
});

/** A key and a self-signed certificate for the domain, made now and removed with the folder. */
function makeCertificate(domain: string): { key: Buffer; cert: Buffer } {
  const dir = mkdtempSync(join(tmpdir(), 'ostrel-hosted-oauth-'));
  try {
    execFileSync('openssl', [
      'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
      '-keyout', join(dir, 'key.pem'), '-out', join(dir, 'cert.pem'), '-days', '1',
      '-subj', `/CN=${domain}`, '-addext', `subjectAltName=DNS:${domain}`,
    ], { stdio: 'ignore' });
    return { key: readFileSync(join(dir, 'key.pem')), cert: readFileSync(join(dir, 'cert.pem')) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The page posts from its own origin: the reply must admit it.
function send(response: ServerResponse, status: number, body: string, headers: Record<string, string> = {}): void {
  response.writeHead(status, { 'Access-Control-Allow-Origin': '*', 'Cache-Control': 'no-store', ...headers });
  response.end(body);
}

const oauthError = (error: string) => JSON.stringify({ error });

export async function startHostedOAuthStandin(options: HostedOAuthOptions): Promise<HostedOAuthStandin> {
  const { domain, clientId } = options;
  const issueTokens = options.issueTokens ?? defaultTokens;
  const { key, cert } = makeCertificate(domain);
  const grants = new Map<string, Grant>();
  const tokenRequests: TokenRequest[] = [];
  const sockets = new Set<Socket>();

  function authorizeReply(query: URLSearchParams, deny: boolean): { status: number; location?: string; text?: string } {
    const expect: [string, (v: string | null) => boolean][] = [
      ['response_type', (v) => v === 'code'],
      ['identity_provider', (v) => v === 'Google'],
      ['client_id', (v) => v === clientId],
      ['redirect_uri', (v) => v === REDIRECT_URI],
      ['scope', (v) => v !== null && v.split(' ').includes('openid')],
      ['state', (v) => v !== null && v !== ''],
      ['code_challenge', (v) => v !== null && /^[A-Za-z0-9_-]{43}$/.test(v)],
      ['code_challenge_method', (v) => v === 'S256'],
    ];
    for (const [name, ok] of expect) {
      if (!ok(query.get(name))) return { status: 400, text: `bad ${name}` };
    }
    const back = new URLSearchParams();
    if (deny) {
      back.set('error', 'access_denied');
    } else {
      const code = base64Url(randomBytes(18));
      grants.set(code, { challenge: query.get('code_challenge')!, used: false });
      back.set('code', code);
    }
    back.set('state', query.get('state')!);
    return { status: 302, location: `${REDIRECT_URI}?${back.toString()}` };
  }

  async function tokenReply(form: URLSearchParams): Promise<{ status: number; text: string }> {
    if (form.get('grant_type') !== 'authorization_code') return { status: 400, text: oauthError('unsupported_grant_type') };
    if (form.get('client_id') !== clientId || form.has('client_secret')) return { status: 401, text: oauthError('invalid_client') };
    const grant = grants.get(form.get('code') ?? '');
    // A code is good for one exchange, whether that exchange succeeds or not.
    if (grant === undefined || grant.used) return { status: 400, text: oauthError('invalid_grant') };
    grant.used = true;
    const verifier = form.get('code_verifier') ?? '';
    const challenge = base64Url(createHash('sha256').update(verifier, 'utf8').digest());
    if (form.get('redirect_uri') !== REDIRECT_URI || challenge !== grant.challenge) {
      return { status: 400, text: oauthError('invalid_grant') };
    }
    return { status: 200, text: JSON.stringify({ ...(await issueTokens()), token_type: 'Bearer' }) };
  }

  const server = createServer({ key, cert }, (request, response) => {
    void (async () => {
      const url = new URL(request.url ?? '/', `https://${domain}`);
      if (request.method === 'OPTIONS') {
        send(response, 204, '', { 'Access-Control-Allow-Methods': 'POST', 'Access-Control-Allow-Headers': 'Content-Type' });
      } else if (request.method === 'GET' && url.pathname === '/oauth2/authorize') {
        const answer = authorizeReply(url.searchParams, request.headers['x-standin-deny'] === '1');
        send(response, answer.status, answer.text ?? '', answer.location ? { Location: answer.location } : {});
      } else if (request.method === 'POST' && url.pathname === '/oauth2/token') {
        const form = new URLSearchParams(await readBody(request));
        const answer = await tokenReply(form);
        tokenRequests.push({ pairs: [...form.entries()], contentType: String(request.headers['content-type'] ?? ''), status: answer.status });
        send(response, answer.status, answer.text, { 'Content-Type': 'application/json' });
      } else {
        send(response, 404, 'not found');
      }
    })().catch((error: unknown) => send(response, 500, String(error)));
  });
  server.on('connection', (socket: Socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address() as AddressInfo;

  return {
    domain,
    port,
    chromiumFlags: `"--host-resolver-rules=MAP ${domain} 127.0.0.1:${port}" --ignore-certificate-errors`,
    tokenRequests,
    authorize(address, { deny = false } = {}) {
      const url = new URL(address);
      if (url.protocol !== 'https:' || url.hostname !== domain) return Promise.reject(new Error(`not the hosted domain: ${url.origin}`));
      return new Promise((resolve, reject) => {
        const request = httpsRequest(
          { host: '127.0.0.1', port, path: url.pathname + url.search, servername: domain, ca: cert, headers: { host: domain, 'x-standin-deny': deny ? '1' : '0' } },
          (response) => {
            response.resume();
            const location = response.headers.location;
            if (response.statusCode === 302 && location !== undefined) resolve(location);
            else reject(new Error(`the authorize endpoint answered ${response.statusCode}`));
          },
        );
        request.on('error', reject);
        request.end();
      });
    },
    async close() {
      for (const socket of sockets) socket.destroy();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}
