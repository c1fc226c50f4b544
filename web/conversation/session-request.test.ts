// @vitest-environment node
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { startSessionsStandin, type SessionsStandin, type StandinAnswer } from '../../tests/standins/sessions/sessions-standin';
import { OstrelSessionError } from './session-error';
import { classifyFailure, createRoomSession, isValidClientVersion, parseRetryAfter, parseRoomSessionReply } from './session-request';

let standin: SessionsStandin;
beforeAll(async () => {
  standin = await startSessionsStandin();
});
afterAll(() => standin.close());
afterEach(() => {
  standin.requests.length = 0;
  vi.restoreAllMocks();
});

function silenceConsole(): void {
  vi.spyOn(console, 'info').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
}

/** Runs one request against the stand-in with a sleep that only records and advances a fake clock. */
async function run(answers: StandinAnswer[], extra: { clientVersion?: string | null; attemptTimeoutMs?: number } = {}) {
  silenceConsole();
  standin.script(...answers);
  const waits: number[] = [];
  let clock = 0;
  const outcome = await createRoomSession(new URL(standin.url), 'access-1', {
    idempotencyKey: 'key-1',
    clientVersion: 'clientVersion' in extra ? extra.clientVersion : '0.1.1',
    sleep: async (ms) => {
      waits.push(ms);
      clock += ms;
    },
    now: () => clock,
    ...(extra.attemptTimeoutMs === undefined ? {} : { attemptTimeoutMs: extra.attemptTimeoutMs }),
  }).then(
    (grant) => ({ grant, error: null }),
    (error: unknown) => ({ grant: null, error: error as OstrelSessionError }),
  );
  return { ...outcome, waits, attempts: standin.requests.length };
}

describe('createRoomSession request', () => {
  it('sends the exact request, replacing any path of the base address', async () => {
    silenceConsole();
    const grant = await createRoomSession(new URL(`${standin.url}/some/base/`), 'tok-abc', {
      idempotencyKey: 'c0ffee00-0000-4000-8000-000000000001',
      clientVersion: '1.2.3-beta.1+build.7',
    });
    expect(grant.serverUrl).toBe('wss://room.invalid');
    const [request] = standin.requests;
    expect(request).toMatchObject({ method: 'POST', path: '/v1/sessions', body: '{"clientType":"desktop","locale":"en-US"}' });
    expect(request?.headers).toMatchObject({
      authorization: 'Bearer tok-abc',
      'content-type': 'application/json',
      'idempotency-key': 'c0ffee00-0000-4000-8000-000000000001',
      'x-client-version': '1.2.3-beta.1+build.7',
    });
  });

  it.each([['dev'], [`1.2.${'3'.repeat(60)}`], [null]])('sends no client version for %s', async (version) => {
    await run([{ kind: 'grant' }], { clientVersion: version });
    expect(standin.requests[0]?.headers).not.toHaveProperty('x-client-version');
  });

  it('reuses the idempotency key on every attempt', async () => {
    await run([{ kind: 'drop' }, { kind: 'failure', failure: 'unavailable' }, { kind: 'grant' }]);
    expect(standin.requests.map((r) => r.headers['idempotency-key'])).toEqual(['key-1', 'key-1', 'key-1']);
  });
});

describe('createRoomSession retry schedule', () => {
  const drop: StandinAnswer = { kind: 'drop' };
  const busy: StandinAnswer = { kind: 'failure', failure: 'unavailable' };
  const grant: StandinAnswer = { kind: 'grant' };
  const limited = (retryAfter?: string): StandinAnswer =>
    retryAfter === undefined ? { kind: 'failure', failure: 'rateLimited' } : { kind: 'failure', failure: 'rateLimited', retryAfter };

  it.each<[string, StandinAnswer[], number[], string | null, number]>([
    ['three network failures then success', [drop, drop, drop, grant], [1000, 2000, 4000], null, 4],
    ['four network failures', [drop, drop, drop, drop], [1000, 2000, 4000], 'unreachable', 4],
    ['network failure and 503s share one count', [drop, busy, busy, busy], [1000, 2000, 4000], 'unavailable', 4],
    ['Retry-After of 2 seconds', [limited('2'), grant], [2000], null, 2],
    ['Retry-After beyond the replay window', [limited('120')], [], 'rateLimited', 1],
    ['Retry-After until the replay window is spent', [limited('30'), limited('30'), limited('30')], [30000, 30000], 'rateLimited', 3],
    ['rate limits do not use up the retry count', [drop, drop, limited('1'), drop, grant], [1000, 2000, 1000, 4000], null, 5],
    ['no Retry-After waits a second', [limited(), grant], [1000], null, 2],
    ['an HTTP date waits a second', [limited('Wed, 21 Oct 2026 07:28:00 GMT'), grant], [1000], null, 2],
    ['503 naming INTERNAL is not retried', [{ kind: 'reply', status: 503, body: { error: { code: 'INTERNAL' } } }], [], 'internal', 1],
    ['500 marked retryable is retried', [{ kind: 'reply', status: 500, body: { error: { retryable: true } } }, grant], [1000], null, 2],
    ['429 marked retryable stays rate limited', [{ kind: 'reply', status: 429, body: { error: { retryable: true } } }, grant], [1000], null, 2],
    ['401 without a code is not retried here', [{ kind: 'reply', status: 401, body: '' }], [], 'unauthorized', 1],
  ])('%s', async (_name, answers, waits, failure, attempts) => {
    const result = await run(answers);
    expect(result.waits).toEqual(waits);
    expect(result.attempts).toBe(attempts);
    expect(result.error?.failure ?? null).toBe(failure);
  });

  it('counts an attempt that never answers as unreachable and retries it', async () => {
    const silent: StandinAnswer = { kind: 'silent' };
    // Long enough for the answered attempt on a loaded machine.
    const retried = await run([silent, grant], { attemptTimeoutMs: 1500 });
    expect(retried.error).toBeNull();
    expect(retried.waits).toEqual([1000]);

    const failed = await run([silent, silent, silent, silent], { attemptTimeoutMs: 100 });
    expect(failed.error?.failure).toBe('unreachable');
    expect(failed.error?.message).toContain('100 ms 以内に応答がありません');
    expect(failed.waits).toEqual([1000, 2000, 4000]);
  });

  it('waits for a slow answer within the time limit', async () => {
    const result = await run([{ kind: 'slow', delayMs: 50, then: grant }], { attemptTimeoutMs: 2000 });
    expect(result.grant?.participantToken).toMatch(/^participant-token-/);
  });

  it.each<[string, StandinAnswer, boolean]>([
    ['while an attempt waits for its answer', { kind: 'silent' }, false],
    ['while it waits to retry', busy, true],
  ])('a request given up %s fails with the reason at once and is not tried again', async (_name, answer, retrying) => {
    silenceConsole();
    standin.script(answer);
    const controller = new AbortController();
    const reason = new Error('signed out');
    let waiting = false;
    const request = createRoomSession(new URL(standin.url), 'access-1', {
      idempotencyKey: 'key-1',
      signal: controller.signal,
      // A retry wait that only the abort ends.
      sleep: () => {
        waiting = true;
        return new Promise(() => {});
      },
    });
    await vi.waitFor(() => expect([standin.requests.length, waiting]).toEqual([1, retrying]));
    controller.abort(reason);
    await expect(request).rejects.toBe(reason);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(standin.requests).toHaveLength(1);
  });
});

describe('failed replies', () => {
  it.each<[string, StandinAnswer, string, string | null, string | null]>([
    [
      'message appended',
      { kind: 'reply', status: 403, body: { error: { code: 'FORBIDDEN', message: 'not here' } } },
      'ルームサーバーが断りました (403 FORBIDDEN: not here)',
      'FORBIDDEN',
      null,
    ],
    [
      'empty message',
      { kind: 'reply', status: 403, body: { error: { code: 'FORBIDDEN', message: '' } } },
      'ルームサーバーが断りました (403 FORBIDDEN)',
      'FORBIDDEN',
      null,
    ],
    [
      'no code, header request id',
      { kind: 'reply', status: 403, body: 'not json', headers: { 'X-Request-Id': 'hdr-1' } },
      'ルームサーバーが断りました (403 -)',
      null,
      'hdr-1',
    ],
    [
      'body request id wins',
      { kind: 'reply', status: 402, body: { error: { code: 'PLAN_REQUIRED', requestId: 'body-1' } }, headers: { 'X-Request-Id': 'hdr-1' } },
      'ルームサーバーが断りました (402 PLAN_REQUIRED)',
      'PLAN_REQUIRED',
      'body-1',
    ],
    [
      'members of the wrong type are absent',
      { kind: 'reply', status: 409, body: { error: { code: 7, message: ['x'], requestId: 3 } } },
      'ルームサーバーが断りました (409 -)',
      null,
      null,
    ],
  ])('%s', async (_name, answer, message, code, requestId) => {
    const { error } = await run([answer]);
    expect(error).toBeInstanceOf(OstrelSessionError);
    expect(error).toMatchObject({ message, code, requestId, status: (answer as { status: number }).status });
  });

  it('logs each failed reply once, retried or not', async () => {
    const result = await run([{ kind: 'failure', failure: 'unavailable', requestId: 'r-9' }, { kind: 'grant' }]);
    expect(result.error).toBeNull();
    expect(console.warn).toHaveBeenCalledTimes(1);
    expect(console.warn).toHaveBeenCalledWith('[session] 失敗 status=503 code=NO_WORKER request=r-9');
  });
});

describe('parseRoomSessionReply', () => {
  const reply = (body: string) => ({ status: 201, headers: new Headers(), body });

  it('fills absent optional members', () => {
    silenceConsole();
    expect(parseRoomSessionReply(reply('{"serverUrl":"wss://a","participantToken":"t"}'), null)).toEqual({
      sessionId: '',
      serverUrl: 'wss://a',
      participantToken: 't',
      creditBalance: null,
    });
    expect(console.info).toHaveBeenCalledWith('[session]  request=-');
  });

  it.each([['{"serverUrl":"wss://a"}'], ['{"serverUrl":1,"participantToken":"t"}'], ['not json'], ['[]']])(
    'rejects %s as a client bug with status and request id',
    (body) => {
      expect(() => parseRoomSessionReply(reply(body), 'req-7')).toThrow(
        expect.objectContaining({ failure: 'clientBug', status: 201, code: null, requestId: 'req-7' }),
      );
    },
  );
});

describe('classifyFailure', () => {
  it.each<[number, string | null, boolean | null, string]>([
    [503, 'INTERNAL', null, 'internal'], // a known code beats the status
    [200, 'NO_WORKER', false, 'unavailable'],
    [429, null, true, 'rateLimited'], // 429 beats the retryable flag
    [500, null, true, 'unavailable'],
    [503, null, null, 'unavailable'],
    [401, 'SOMETHING_NEW', null, 'unauthorized'], // unknown code falls through to the status
    [401, 'constructor', null, 'unauthorized'],
    [402, null, null, 'planRequired'],
    [403, null, false, 'forbidden'],
    [409, null, null, 'sessionEnded'],
    [426, null, null, 'clientTooOld'],
    [502, null, false, 'internal'],
    [404, 'NOT_FOUND', null, 'clientBug'],
    [418, null, null, 'clientBug'],
  ])('%i %s %s -> %s', (status, code, retryable, failure) => {
    expect(classifyFailure(status, code, retryable)).toBe(failure);
  });
});

describe('header and version rules', () => {
  it.each<[string | null, number]>([
    ['2', 2000],
    ['0.5', 500],
    ['', 0],
    ['0', 0],
    [null, 1000],
    ['-1', 1000],
    ['soon', 1000],
    ['Wed, 21 Oct 2026 07:28:00 GMT', 1000],
  ])('Retry-After %j waits %i ms', (value, ms) => {
    expect(parseRetryAfter(value)).toBe(ms);
  });

  it.each<[unknown, boolean]>([
    ['0.4.1', true],
    ['1.2.3-beta.1+build.7', true],
    ['123456789.0.0', true],
    ['1234567890.0.0', false],
    ['dev', false],
    ['1.2', false],
    ['01.2.3', false],
    ['v1.2.3', false],
    ['1.2.3-', false],
    ['1.2.3-a..b', false],
    ['1.2.3 ', false],
    ['', false],
    [`1.2.3-${'a'.repeat(58)}`, true],
    [`1.2.3-${'a'.repeat(59)}`, false],
    [123, false],
  ])('isValidClientVersion(%j) is %s', (value, valid) => {
    expect(isValidClientVersion(value)).toBe(valid);
  });
});
