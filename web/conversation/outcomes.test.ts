import { afterEach, describe, expect, it, vi } from 'vitest';
import type { TextRef } from '../shell/texts';
import type { ConversationEnd } from './lifecycle';
import { connectWithToken, showConversationEnd, showStartFailure } from './outcomes';
import { OstrelSessionError, SESSION_FAILURES, type SessionFailure } from './session-error';

type Shown = { status: string | null; link: string | null; restart: boolean } | { form: string | null };

function setup() {
  const shown: Shown[] = [];
  const view = {
    setConversationStatus(status: TextRef | null, link: string | null = null, restart = false) {
      shown.push({ status: status?.key ?? null, link, restart });
    },
  };
  const backToForm = (text: TextRef | null) => shown.push({ form: text?.key ?? null });
  const requireUpdate = vi.fn().mockResolvedValue(undefined);
  const fail = (failure: unknown) => showStartFailure(view, failure, backToForm, requireUpdate);
  return { shown, view, backToForm, requireUpdate, fail };
}

afterEach(() => vi.restoreAllMocks());

describe('showStartFailure', () => {
  const status = (key: string, link: string | null, restart: boolean): Shown => ({ status: `conversation.status.${key}`, link, restart });
  const expected: Record<SessionFailure, Shown> = {
    notConfigured: status('notConfigured', null, false),
    unreachable: status('connectFailed', null, true),
    unauthorized: { form: 'auth.error.signInAgain' },
    userNotFound: { form: 'auth.error.userNotFound' },
    planRequired: status('planRequired', 'planSignup', true),
    planInactive: status('planInactive', 'planSignup', true),
    quotaExceeded: status('creditExhausted', 'planSignup', true),
    forbidden: status('forbidden', null, true),
    accountWithdrawn: status('accountWithdrawn', 'account', true),
    sessionEnded: status('sessionEnded', null, true),
    clientTooOld: status('updateRequired', 'download', false),
    rateLimited: status('serverBusy', null, true),
    unavailable: status('serverBusy', null, true),
    internal: status('failed', null, true),
    clientBug: status('failed', null, true),
  };

  it.each(SESSION_FAILURES.map((failure) => [failure]))('%s', (failure) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const t = setup();
    t.fail(new OstrelSessionError(failure, 'developer text'));
    expect(t.shown).toEqual([expected[failure]]);
    // Only an outdated client checks for an update; every failure is logged once.
    expect(t.requireUpdate).toHaveBeenCalledTimes(failure === 'clientTooOld' ? 1 : 0);
    expect(error).toHaveBeenCalledTimes(1);
  });

  it('shows any other failure as a failed connection with a restart button', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const t = setup();
    t.fail(new Error('could not reach the room server'));
    expect(t.shown).toEqual([status('connectFailed', null, true)]);
  });
});

describe('showConversationEnd', () => {
  it.each<[ConversationEnd, Shown]>([
    [{ reason: 'idle' }, { status: 'conversation.status.standby', link: null, restart: false }],
    [{ reason: 'agentError' }, { status: 'conversation.status.agentLost', link: null, restart: true }],
    [{ reason: 'agentNoShow' }, { status: 'conversation.status.agentNoShow', link: null, restart: true }],
    [{ reason: 'roomDeleted' }, { status: 'conversation.status.otherDevice', link: null, restart: true }],
    [{ reason: 'disconnected' }, { status: 'conversation.status.disconnected', link: null, restart: true }],
    [{ reason: 'quotaExceeded' }, { status: 'conversation.status.creditExhausted', link: 'planSignup', restart: true }],
    [{ reason: 'userNotFound' }, { form: 'auth.error.userNotFound' }],
  ])('%j', (end, shown) => {
    const t = setup();
    showConversationEnd(t.view, end, t.fail, t.backToForm);
    expect(t.shown).toEqual([shown]);
  });

  it('hands a failed start to showStartFailure', () => {
    const t = setup();
    const failure = new OstrelSessionError('planRequired', 'x');
    const showFailure = vi.fn();
    showConversationEnd(t.view, { reason: 'startFailed', error: failure }, showFailure, t.backToForm);
    expect(showFailure).toHaveBeenCalledWith(failure);
  });
});

describe('connectWithToken', () => {
  const unauthorized = () => new OstrelSessionError('unauthorized', 'ルームサーバーが断りました (401 UNAUTHORIZED)');

  function session(tokens: Array<string | null>, refreshed: Array<string | null | Error>) {
    return {
      getValidAccessToken: vi.fn(async () => tokens.shift() ?? null),
      refreshAccessToken: vi.fn(async () => {
        const next = refreshed.shift() ?? null;
        if (next instanceof Error) throw next;
        return next;
      }),
    };
  }
  function room(outcomes: Array<Error | null>) {
    const calls: Array<[string, string]> = [];
    return {
      calls,
      connect: async (token: string, key: string) => {
        calls.push([token, key]);
        const outcome = outcomes.shift();
        if (outcome) throw outcome;
      },
    };
  }

  it('renews a refused token once and joins again under the same key', async () => {
    const joiner = room([unauthorized(), null]);
    await connectWithToken(session(['old'], ['new']), joiner, 'key-1');
    expect(joiner.calls).toEqual([
      ['old', 'key-1'],
      ['new', 'key-1'],
    ]);
  });

  it('gives up after the second refusal, which sends the user back to sign in', async () => {
    const second = unauthorized();
    const joiner = room([unauthorized(), second]);
    const outcome = connectWithToken(session(['old'], ['new']), joiner, 'key-1');
    await expect(outcome).rejects.toBe(second);
    const t = setup();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    t.fail(second);
    expect(t.shown).toEqual([{ form: 'auth.error.signInAgain' }]);
  });

  it('fails as unauthorized without any join when no token can be had', async () => {
    const joiner = room([]);
    await expect(connectWithToken(session([null], []), joiner, 'k')).rejects.toMatchObject({
      failure: 'unauthorized',
      message: 'アクセストークンを取得できません',
    });
    expect(joiner.calls).toEqual([]);
  });

  it('keeps the first refusal when the renewal yields nothing, and passes a failed renewal through', async () => {
    const first = unauthorized();
    await expect(connectWithToken(session(['old'], [null]), room([first]), 'k')).rejects.toBe(first);
    const offline = new Error('refresh unreachable');
    await expect(connectWithToken(session(['old'], [offline]), room([unauthorized()]), 'k')).rejects.toBe(offline);
  });

  it('does not renew for any other failure', async () => {
    const auth = session(['old'], ['new']);
    const busy = new OstrelSessionError('unavailable', 'x');
    await expect(connectWithToken(auth, room([busy]), 'k')).rejects.toBe(busy);
    expect(auth.refreshAccessToken).not.toHaveBeenCalled();
  });
});
