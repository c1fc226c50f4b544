import { sendTimedRequest, type TimedReply } from '../shell/timed-request';
import { OstrelSessionError, type SessionFailure } from './session-error';

/** Waits before the second, third and fourth attempt. */
const RETRY_DELAYS_MS: readonly number[] = [1000, 2000, 4000];
/** A rate-limited request is replayed only while the replay stays this close to the first attempt. */
const REPLAY_WINDOW_MS = 60_000;
/** The agent speaks this locale whatever the interface language is. */
const SESSION_LOCALE = 'en-US';
/** A backend that accepts the connection and never answers must not hold the start for ever. */
const ATTEMPT_TIMEOUT_MS = 20_000;

export interface RoomSessionGrant {
  sessionId: string;
  serverUrl: string;
  participantToken: string;
  creditBalance: number | null;
}

export interface CreateRoomSessionOptions {
  /** One key per conversation start, sent unchanged on every attempt. */
  idempotencyKey: string;
  clientVersion?: string | null;
  retryDelaysMs?: readonly number[];
  replayWindowMs?: number;
  attemptTimeoutMs?: number;
  /** Gives the request up: the attempt under way is aborted, no retry follows, and it fails with the signal's reason. */
  signal?: AbortSignal;
  sleep?: (ms: number) => Promise<void>;
  now?: () => number;
}

/** What one attempt brought back, body already read under the attempt's time limit. */
export type SessionReply = TimedReply;

const FAILURE_BY_CODE: ReadonlyMap<string, SessionFailure> = new Map<string, SessionFailure>([
  ['INVALID_REQUEST', 'clientBug'],
  ['UNAUTHORIZED', 'unauthorized'],
  ['USER_NOT_FOUND', 'userNotFound'],
  ['PLAN_REQUIRED', 'planRequired'],
  ['PLAN_INACTIVE', 'planInactive'],
  ['QUOTA_EXCEEDED', 'quotaExceeded'],
  ['FORBIDDEN', 'forbidden'],
  ['ACCOUNT_WITHDRAWN', 'accountWithdrawn'],
  ['NOT_FOUND', 'clientBug'],
  ['SESSION_ENDED', 'sessionEnded'],
  ['CLIENT_TOO_OLD', 'clientTooOld'],
  ['PAYLOAD_TOO_LARGE', 'clientBug'],
  ['IDEMPOTENCY_KEY_MISMATCH', 'clientBug'],
  ['RATE_LIMITED', 'rateLimited'],
  ['INTERNAL', 'internal'],
  ['UPSTREAM_UNAVAILABLE', 'unavailable'],
  ['NO_WORKER', 'unavailable'],
]);

export function classifyFailure(status: number, code: string | null, retryable: boolean | null): SessionFailure {
  const byCode = code === null ? undefined : FAILURE_BY_CODE.get(code);
  if (byCode !== undefined) return byCode;
  if (status === 429) return 'rateLimited';
  if (retryable === true || status === 503) return 'unavailable';
  if (status === 401) return 'unauthorized';
  if (status === 402) return 'planRequired';
  if (status === 403) return 'forbidden';
  if (status === 409) return 'sessionEnded';
  if (status === 426) return 'clientTooOld';
  if (status >= 500) return 'internal';
  return 'clientBug';
}

/** Seconds of a Retry-After header as milliseconds; an HTTP date or anything unreadable waits one second. */
export function parseRetryAfter(value: string | null): number {
  if (value === null) return 1000;
  const seconds = Number(value.trim());
  return Number.isFinite(seconds) && seconds >= 0 ? seconds * 1000 : 1000;
}

const NUMBER_PART = '(?:0|[1-9][0-9]{0,8})';
const DOTTED_PARTS = '[0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*';
const CLIENT_VERSION = new RegExp(
  `^${NUMBER_PART}\\.${NUMBER_PART}\\.${NUMBER_PART}(?:-${DOTTED_PARTS})?(?:\\+${DOTTED_PARTS})?$`,
);

export function isValidClientVersion(value: unknown): value is string {
  return typeof value === 'string' && value.length <= 64 && CLIENT_VERSION.test(value);
}

function parseJsonObject(text: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

function stringOrNull(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

export function parseRoomSessionReply(reply: SessionReply, requestId: string | null): RoomSessionGrant {
  const body = parseJsonObject(reply.body) ?? {};
  const { serverUrl, participantToken, sessionId, creditBalance } = body;
  if (typeof serverUrl !== 'string' || typeof participantToken !== 'string') {
    throw new OstrelSessionError('clientBug', 'ルームサーバーの応答が想定と違います', {
      status: reply.status,
      requestId,
    });
  }
  const grant: RoomSessionGrant = {
    sessionId: typeof sessionId === 'string' ? sessionId : '',
    serverUrl,
    participantToken,
    creditBalance: typeof creditBalance === 'number' ? creditBalance : null,
  };
  console.info(`[session] ${grant.sessionId} request=${requestId ?? '-'}`);
  return grant;
}

function errorFromReply(reply: SessionReply, headerRequestId: string | null): OstrelSessionError {
  const error = parseJsonObject(reply.body)?.['error'];
  const fields = typeof error === 'object' && error !== null ? (error as Record<string, unknown>) : {};
  const code = stringOrNull(fields['code']);
  const retryable = typeof fields['retryable'] === 'boolean' ? fields['retryable'] : null;
  const requestId = stringOrNull(fields['requestId']) ?? headerRequestId;
  const message = stringOrNull(fields['message']) ?? '';
  const failure = classifyFailure(reply.status, code, retryable);
  const said = message === '' ? '' : `: ${message}`;
  return new OstrelSessionError(failure, `ルームサーバーが断りました (${reply.status} ${code ?? '-'}${said})`, {
    status: reply.status,
    code,
    requestId,
  });
}

const defaultSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export async function createRoomSession(
  apiBase: URL,
  accessToken: string,
  options: CreateRoomSessionOptions,
): Promise<RoomSessionGrant> {
  const retryDelaysMs = options.retryDelaysMs ?? RETRY_DELAYS_MS;
  const replayWindowMs = options.replayWindowMs ?? REPLAY_WINDOW_MS;
  const attemptTimeoutMs = options.attemptTimeoutMs ?? ATTEMPT_TIMEOUT_MS;
  const signal = options.signal;
  const pause = options.sleep ?? defaultSleep;
  // A wait between attempts ends early when the request is given up.
  const sleep = async (ms: number): Promise<void> => {
    if (signal === undefined) return pause(ms);
    signal.throwIfAborted();
    let onAbort: () => void = () => {};
    const aborted = new Promise<never>((_, reject) => {
      onAbort = () => reject(signal.reason);
      signal.addEventListener('abort', onAbort, { once: true });
    });
    try {
      await Promise.race([pause(ms), aborted]);
    } finally {
      signal.removeEventListener('abort', onAbort);
    }
  };
  const now = options.now ?? Date.now;

  const startedAt = now();
  const url = new URL('/v1/sessions', apiBase);
  const headers: Record<string, string> = {
    Authorization: `Bearer ${accessToken}`,
    'Content-Type': 'application/json',
    'Idempotency-Key': options.idempotencyKey,
  };
  if (isValidClientVersion(options.clientVersion)) headers['X-Client-Version'] = options.clientVersion;
  const init: RequestInit = {
    method: 'POST',
    headers,
    body: JSON.stringify({ clientType: 'desktop', locale: SESSION_LOCALE }),
  };

  // Network failures and unavailable replies share one retry count.
  let retries = 0;
  const retryOrThrow = async (error: OstrelSessionError): Promise<void> => {
    const delay = retryDelaysMs[retries];
    if (delay === undefined) throw error;
    retries += 1;
    await sleep(delay);
  };

  for (;;) {
    let reply: SessionReply;
    try {
      reply = await sendTimedRequest(url, { ...init, signal }, attemptTimeoutMs);
    } catch (cause) {
      if (signal?.aborted === true) throw signal.reason;
      await retryOrThrow(new OstrelSessionError('unreachable', `ルームサーバーに接続できません (${String(cause)})`));
      continue;
    }

    const headerRequestId = reply.headers.get('X-Request-Id');
    if (reply.status >= 200 && reply.status <= 299) return parseRoomSessionReply(reply, headerRequestId);

    const error = errorFromReply(reply, headerRequestId);
    console.warn(`[session] 失敗 status=${reply.status} code=${error.code ?? '-'} request=${error.requestId ?? '-'}`);
    if (error.failure === 'unavailable') {
      await retryOrThrow(error);
    } else if (error.failure === 'rateLimited') {
      const wait = parseRetryAfter(reply.headers.get('Retry-After'));
      if (now() + wait > startedAt + replayWindowMs) throw error;
      await sleep(wait);
    } else {
      throw error;
    }
  }
}
