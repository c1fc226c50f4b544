import { describe, expect, it, vi } from 'vitest';
import { ConversationLifecycle, type ConversationPhase } from './lifecycle';
import type { SessionEvent } from './session-event';
import { deferred, settle, type Deferred } from '../shell/testing/deferred';
import { ManualClock } from './testing/manual-clock';

function label(phase: ConversationPhase): string {
  return phase.kind === 'ended' ? `ended:${phase.end.reason}` : phase.kind;
}

function setup() {
  const clock = new ManualClock();
  const connects: Deferred<void>[] = [];
  const port = {
    agent: false,
    keys: [] as string[],
    disconnects: 0,
    disconnectResult: (): Promise<void> => Promise.resolve(),
    connect(key: string) {
      port.keys.push(key);
      const pending = deferred();
      connects.push(pending);
      return pending.promise;
    },
    disconnect() {
      port.disconnects += 1;
      return port.disconnectResult();
    },
    hasAgent: () => port.agent,
  };
  let keyCount = 0;
  const log = vi.fn();
  const lifecycle = new ConversationLifecycle(port, {
    setTimer: clock.setTimer,
    clearTimer: clock.clearTimer,
    newKey: () => `key-${++keyCount}`,
    log,
  });
  const phases: string[] = [];
  lifecycle.setOnChange((phase) => phases.push(label(phase)));
  const quota: number[] = [];
  lifecycle.setOnQuotaWarning((remaining) => quota.push(remaining));

  /** Completes the newest connect and lets its continuation run. */
  const join = async (index = connects.length - 1) => {
    connects[index]?.resolve();
    await settle();
  };
  /** Starts and reaches inSession with an agent already in the room. */
  const inSession = async () => {
    port.agent = true;
    lifecycle.start();
    await join();
    expect(label(lifecycle.getPhase())).toBe('inSession');
  };
  return { clock, connects, port, lifecycle, phases, quota, log, join, inSession };
}

describe('joining', () => {
  it('an agent already in the room gives inSession at once, without a wait', async () => {
    const t = setup();
    await t.inSession();
    expect(t.phases).toEqual(['entering', 'inSession']);
    expect(t.clock.pending).toBe(0);
  });

  it('waits 10 s for the agent after the join', async () => {
    const late = setup();
    late.lifecycle.start();
    await late.join();
    late.clock.advance(9_999);
    late.lifecycle.notifyAgentJoined();
    expect(late.phases).toEqual(['entering', 'inSession']);

    const absent = setup();
    absent.lifecycle.start();
    await absent.join();
    absent.clock.advance(9_999);
    expect(absent.phases).toEqual(['entering']);
    absent.clock.advance(1);
    expect(absent.phases).toEqual(['entering', 'ended:agentNoShow']);
    expect(absent.port.disconnects).toBe(1);
  });

  it('counts an agent seen during the join', async () => {
    const t = setup();
    t.lifecycle.start();
    t.lifecycle.notifyAgentJoined();
    t.port.agent = true;
    await t.join();
    expect(t.phases).toEqual(['entering', 'inSession']);
    expect(t.clock.pending).toBe(0);
  });

  it('starts the grace when the agent seen during the join is gone when it completes', async () => {
    const t = setup();
    t.lifecycle.start();
    t.lifecycle.notifyAgentJoined();
    t.lifecycle.notifyAgentLeft(); // while entering: ignored by itself
    await t.join();
    expect(t.phases).toEqual(['entering', 'inSession']);
    t.clock.advance(2_999);
    expect(t.phases).toEqual(['entering', 'inSession']);
    t.clock.advance(1);
    expect(t.phases).toEqual(['entering', 'inSession', 'ended:agentError']);
  });

  it('a failed join ends with startFailed carrying the failure', async () => {
    const t = setup();
    const failure = new Error('no room');
    t.lifecycle.start();
    t.connects[0]?.reject(failure);
    await settle();
    expect(t.lifecycle.getPhase()).toEqual({ kind: 'ended', end: { reason: 'startFailed', error: failure } });
  });

  it('start() in the room does nothing; every start has a fresh key', async () => {
    const t = setup();
    t.lifecycle.start();
    t.lifecycle.start();
    await t.join();
    t.lifecycle.notifyAgentJoined();
    t.lifecycle.start();
    expect(t.port.keys).toEqual(['key-1']);
    expect(t.phases).toEqual(['entering', 'inSession']);
    t.lifecycle.notifyEvent({ type: 'session_end', reason: 'IDLE' });
    t.lifecycle.start();
    await settle(); // the new start joins once the ended one has left
    expect(t.port.keys).toEqual(['key-1', 'key-2']);
  });
});

describe('agent leaving', () => {
  it('ends with agentError 3 s after the agent left, even if an agent came back', async () => {
    const t = setup();
    await t.inSession();
    t.lifecycle.notifyAgentLeft();
    t.clock.advance(1_000);
    t.lifecycle.notifyAgentJoined();
    t.clock.advance(1_000);
    t.lifecycle.notifyAgentLeft(); // a second leave starts nothing new
    t.clock.advance(1_000);
    expect(t.phases.at(-1)).toBe('ended:agentError');
  });

  it.each([
    ['end message first', true],
    ['leave first', false],
  ])('a normal end and a leave within the grace end idle (%s)', async (_name, messageFirst) => {
    const t = setup();
    await t.inSession();
    const idle: SessionEvent = { type: 'session_end', reason: 'IDLE' };
    if (messageFirst) t.lifecycle.notifyEvent(idle);
    t.lifecycle.notifyAgentLeft();
    t.clock.advance(1_000);
    if (!messageFirst) t.lifecycle.notifyEvent(idle);
    t.clock.advance(10_000);
    expect(t.phases.slice(2)).toEqual(['ended:idle']);
  });
});

describe('end reasons', () => {
  it.each<[string, (l: ConversationLifecycle) => void, string]>([
    ['session_end ERROR', (l) => l.notifyEvent({ type: 'session_end', reason: 'ERROR' }), 'agentError'],
    ['session_end IDLE', (l) => l.notifyEvent({ type: 'session_end', reason: 'IDLE' }), 'idle'],
    ['session_end SHUTDOWN', (l) => l.notifyEvent({ type: 'session_end', reason: 'SHUTDOWN' }), 'idle'],
    ['session_error QUOTA_EXCEEDED', (l) => l.notifyEvent({ type: 'session_error', code: 'QUOTA_EXCEEDED', message: '' }), 'quotaExceeded'],
    ['session_error USER_NOT_FOUND', (l) => l.notifyEvent({ type: 'session_error', code: 'USER_NOT_FOUND', message: '' }), 'userNotFound'],
    ['session_error other', (l) => l.notifyEvent({ type: 'session_error', code: 'BOOM', message: 'x' }), 'agentError'],
    ['room deleted', (l) => l.notifyDisconnected('roomDeleted'), 'roomDeleted'],
    ['connection lost', (l) => l.notifyDisconnected('other'), 'disconnected'],
  ])('%s in session ends with %s and leaves the room', async (_name, act, reason) => {
    const t = setup();
    await t.inSession();
    act(t.lifecycle);
    expect(t.phases.at(-1)).toBe(`ended:${reason}`);
    expect(t.port.disconnects).toBe(1);
    // Anything after the end is ignored.
    t.lifecycle.notifyDisconnected('other');
    t.lifecycle.notifyEvent({ type: 'session_end', reason: 'ERROR' });
    expect(t.phases).toHaveLength(3);
  });

  it('a session_end while entering ends the conversation', () => {
    const t = setup();
    t.lifecycle.start();
    t.lifecycle.notifyEvent({ type: 'session_end', reason: 'IDLE' });
    expect(t.phases).toEqual(['entering', 'ended:idle']);
  });

  it('passes quota warnings on only in session', async () => {
    const t = setup();
    t.lifecycle.start();
    t.lifecycle.notifyEvent({ type: 'quota_warning', remaining: 9 });
    t.port.agent = true;
    await t.join();
    t.lifecycle.notifyEvent({ type: 'quota_warning', remaining: 5 });
    t.lifecycle.notifyReconnecting();
    t.lifecycle.notifyEvent({ type: 'quota_warning', remaining: 4 });
    expect(t.quota).toEqual([5]);
    expect(t.phases).toEqual(['entering', 'inSession', 'reconnecting']);
  });

  it('logs a failed leave after an end and changes nothing', async () => {
    const t = setup();
    await t.inSession();
    const failure = new Error('stuck');
    t.port.disconnectResult = () => Promise.reject(failure);
    t.lifecycle.notifyDisconnected('other');
    await settle();
    expect(t.log).toHaveBeenCalledWith('退室に失敗しました', failure);
    expect(t.phases.at(-1)).toBe('ended:disconnected');
  });
});

describe('reconnecting', () => {
  it('drops the grace and returns to inSession when the agent is there', async () => {
    const t = setup();
    await t.inSession();
    t.lifecycle.notifyAgentLeft();
    t.lifecycle.notifyReconnecting();
    t.clock.advance(5_000);
    t.lifecycle.notifyReconnected();
    expect(t.phases).toEqual(['entering', 'inSession', 'reconnecting', 'inSession']);
  });

  it('ends with agentError when the room comes back without an agent', async () => {
    const t = setup();
    await t.inSession();
    t.lifecycle.notifyReconnecting();
    t.port.agent = false;
    t.lifecycle.notifyReconnected();
    expect(t.phases.at(-1)).toBe('ended:agentError');
  });

  it('is ignored while entering', () => {
    const t = setup();
    t.lifecycle.start();
    t.lifecycle.notifyReconnecting();
    t.lifecycle.notifyReconnected();
    expect(t.phases).toEqual(['entering']);
  });
});

describe('stop and stale completions', () => {
  it('stop() while idle reports idle again and leaves no room', async () => {
    const t = setup();
    await t.lifecycle.stop();
    expect(t.phases).toEqual(['idle']);
    expect(t.port.disconnects).toBe(0);
  });

  it('stop() while entering is idle at once; the late join is left again', async () => {
    const t = setup();
    t.lifecycle.start();
    await t.lifecycle.stop();
    expect(t.phases).toEqual(['entering', 'idle']);
    expect(t.port.disconnects).toBe(1);
    t.port.agent = true;
    await t.join();
    expect(t.phases).toEqual(['entering', 'idle']);
    expect(t.port.disconnects).toBe(2);
  });

  it('a restart before the first join completes voids the first completion', async () => {
    const t = setup();
    t.lifecycle.start();
    await t.lifecycle.stop();
    t.lifecycle.start();
    const disconnects = t.port.disconnects;
    await t.join(0);
    t.connects[0]?.reject(new Error('late'));
    expect(t.port.disconnects).toBe(disconnects);
    expect(t.phases.at(-1)).toBe('entering');
    t.port.agent = true;
    await t.join(1);
    expect(t.phases.at(-1)).toBe('inSession');
  });

  it('a stale failure is ignored', async () => {
    const t = setup();
    t.lifecycle.start();
    await t.lifecycle.stop();
    t.connects[0]?.reject(new Error('late'));
    await settle();
    expect(t.phases).toEqual(['entering', 'idle']);
  });

  it('a timer from before a stop never fires its action', async () => {
    const t = setup();
    t.lifecycle.start();
    await t.join();
    await t.lifecycle.stop();
    t.lifecycle.start();
    t.clock.advance(10_000);
    expect(t.phases).toEqual(['entering', 'idle', 'entering']);
  });

  it('stop() fails when leaving fails, with the phase already idle', async () => {
    const t = setup();
    await t.inSession();
    t.port.disconnectResult = () => Promise.reject(new Error('stuck'));
    await expect(t.lifecycle.stop()).rejects.toThrow('stuck');
    expect(t.lifecycle.getPhase()).toEqual({ kind: 'idle' });
  });

  it('a disconnect while idle or ended is ignored', async () => {
    const t = setup();
    t.lifecycle.notifyDisconnected('other');
    await t.inSession();
    t.lifecycle.notifyEvent({ type: 'session_end', reason: 'IDLE' });
    t.lifecycle.notifyDisconnected('roomDeleted');
    expect(t.phases).toEqual(['entering', 'inSession', 'ended:idle']);
  });
});
