// Loopback stand-in for the backend's POST /v1/sessions. Each request takes the next scripted
// answer (or the default grant); every request is recorded as it arrived.
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo, Socket } from 'node:net';

import { readBody } from '../http-body';

export type StandinFailure =
  | 'unauthorized'
  | 'userNotFound'
  | 'planRequired'
  | 'planInactive'
  | 'quotaExceeded'
  | 'forbidden'
  | 'accountWithdrawn'
  | 'sessionEnded'
  | 'clientTooOld'
  | 'rateLimited'
  | 'unavailable'
  | 'internal'
  | 'clientBug';

/** The status and error code with which a backend reports each failure. */
export const FAILURE_REPLIES: Record<StandinFailure, { status: number; code: string }> = {
  unauthorized: { status: 401, code: 'UNAUTHORIZED' },
  userNotFound: { status: 404, code: 'USER_NOT_FOUND' },
  planRequired: { status: 402, code: 'PLAN_REQUIRED' },
  planInactive: { status: 402, code: 'PLAN_INACTIVE' },
  quotaExceeded: { status: 402, code: 'QUOTA_EXCEEDED' },
  forbidden: { status: 403, code: 'FORBIDDEN' },
  accountWithdrawn: { status: 403, code: 'ACCOUNT_WITHDRAWN' },
  sessionEnded: { status: 409, code: 'SESSION_ENDED' },
  clientTooOld: { status: 426, code: 'CLIENT_TOO_OLD' },
  rateLimited: { status: 429, code: 'RATE_LIMITED' },
  unavailable: { status: 503, code: 'NO_WORKER' },
  internal: { status: 500, code: 'INTERNAL' },
  clientBug: { status: 400, code: 'INVALID_REQUEST' },
};

export type StandinAnswer =
  | { kind: 'grant'; serverUrl?: string; participantToken?: string; sessionId?: string; creditBalance?: number }
  | { kind: 'reply'; status: number; body: string | object; headers?: Record<string, string> }
  | { kind: 'failure'; failure: StandinFailure; message?: string; retryAfter?: string; requestId?: string }
  /** Answers after a delay. */
  | { kind: 'slow'; delayMs: number; then: StandinAnswer }
  /** Reads the request and never answers. */
  | { kind: 'silent' }
  /** Closes the connection without an answer: a network failure for the client. */
  | { kind: 'drop' };

export interface RecordedRequest {
  method: string;
  path: string;
  headers: IncomingMessage['headers'];
  body: string;
}

export interface SessionsStandin {
  /** Base address, e.g. http://127.0.0.1:4321 */
  readonly url: string;
  readonly requests: RecordedRequest[];
  /** Queue answers for the next requests, in order. */
  script(...answers: StandinAnswer[]): void;
  /** The answer used once the script is empty. */
  setDefault(answer: StandinAnswer): void;
  close(): Promise<void>;
}

const CORS_HEADERS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Methods': 'POST',
  'Access-Control-Allow-Headers': 'Authorization, Content-Type, Idempotency-Key, X-Client-Version',
  'Access-Control-Expose-Headers': 'X-Request-Id, Retry-After',
  'Access-Control-Max-Age': '600',
};

function send(response: ServerResponse, status: number, body: string, headers: Record<string, string> = {}): void {
  response.writeHead(status, { ...CORS_HEADERS, 'Content-Type': 'application/json', ...headers });
  response.end(body);
}

export async function startSessionsStandin(options: { port?: number } = {}): Promise<SessionsStandin> {
  const requests: RecordedRequest[] = [];
  const queue: StandinAnswer[] = [];
  let fallback: StandinAnswer = { kind: 'grant' };
  const sockets = new Set<Socket>();
  const timers = new Set<NodeJS.Timeout>();
  let counter = 0;

  const answer = (response: ServerResponse, reply: StandinAnswer): void => {
    switch (reply.kind) {
      case 'grant':
        counter += 1;
        send(
          response,
          200,
          JSON.stringify({
            serverUrl: reply.serverUrl ?? 'wss://room.invalid',
            participantToken: reply.participantToken ?? `participant-token-${counter}`,
            sessionId: reply.sessionId ?? `session-${counter}`,
            ...(reply.creditBalance === undefined ? {} : { creditBalance: reply.creditBalance }),
          }),
          { 'X-Request-Id': `req-${counter}` },
        );
        return;
      case 'reply':
        send(response, reply.status, typeof reply.body === 'string' ? reply.body : JSON.stringify(reply.body), reply.headers);
        return;
      case 'failure': {
        const { status, code } = FAILURE_REPLIES[reply.failure];
        const headers: Record<string, string> = { 'X-Request-Id': reply.requestId ?? 'req-failed' };
        if (reply.retryAfter !== undefined) headers['Retry-After'] = reply.retryAfter;
        const error = { code, retryable: reply.failure === 'unavailable', message: reply.message ?? '' };
        send(response, status, JSON.stringify({ error }), headers);
        return;
      }
      case 'slow': {
        const timer = setTimeout(() => {
          timers.delete(timer);
          answer(response, reply.then);
        }, reply.delayMs);
        timers.add(timer);
        return;
      }
      case 'silent':
        return;
      case 'drop':
        response.socket?.destroy();
        return;
    }
  };

  const server = createServer((request, response) => {
    void (async () => {
      if (request.method === 'OPTIONS') {
        response.writeHead(204, CORS_HEADERS);
        response.end();
        return;
      }
      const body = await readBody(request);
      requests.push({ method: request.method ?? '', path: request.url ?? '', headers: request.headers, body });
      if (request.method !== 'POST' || request.url !== '/v1/sessions') {
        send(response, 404, JSON.stringify({ error: { code: 'NOT_FOUND' } }));
        return;
      }
      answer(response, queue.shift() ?? fallback);
    })();
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise<void>((resolve) => server.listen(options.port ?? 0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;

  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    script: (...answers) => queue.push(...answers),
    setDefault: (reply) => {
      fallback = reply;
    },
    close: () =>
      new Promise<void>((resolve) => {
        for (const timer of timers) clearTimeout(timer);
        for (const socket of sockets) socket.destroy();
        server.close(() => resolve());
      }),
  };
}
