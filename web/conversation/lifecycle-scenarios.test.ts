// The lifecycle over the real room client and a room that joins as the library's does (a connect
// while joined does nothing, one while joining returns that one), with grants that arrive when the
// test says so.
import { ParticipantKind } from 'livekit-client';
import { describe, expect, it, vi } from 'vitest';
import { ConversationLifecycle } from './lifecycle';
import { RoomClient } from './room-client';
import type { RoomSessionGrant } from './session-request';
import { deferred, settle, type Deferred } from '../shell/testing/deferred';
import { FakeRoom } from './testing/fake-room';
import { ManualClock } from './testing/manual-clock';

interface SessionRequest {
  key: string;
  signal: AbortSignal | undefined;
  grant: Deferred<RoomSessionGrant>;
}

function setup() {
  const clock = new ManualClock();
  const room = new FakeRoom();
  const requests: SessionRequest[] = [];
  // Like a response already read: the grant arrives whether or not its request was given up.
  const requestSession = vi.fn((_base: URL, _token: string, options: { idempotencyKey: string; signal?: AbortSignal }) => {
    const grant = deferred<RoomSessionGrant>();
    requests.push({ key: options.idempotencyKey, signal: options.signal, grant });
    return grant.promise;
  });
  const client = new RoomClient('https://api.test', null, { room, log: () => {}, requestSession });
  let keys = 0;
  const lifecycle = new ConversationLifecycle(
    {
      connect: (key, signal) => client.connect('token', key, signal),
      disconnect: () => client.disconnect(),
      hasAgent: () => client.hasAgent(),
    },
    { setTimer: clock.setTimer, clearTimer: clock.clearTimer, newKey: () => `key-${++keys}`, log: () => {} },
  );
  client.setOnAgentJoined(() => lifecycle.notifyAgentJoined());
  client.setOnAgentLeft(() => lifecycle.notifyAgentLeft());
  client.setOnDisconnected((reason) => lifecycle.notifyDisconnected(reason));
  const phases: string[] = [];
  lifecycle.setOnChange((phase) => phases.push(phase.kind === 'ended' ? `ended:${phase.end.reason}` : phase.kind));
  /** Grants request `index` a room of its own, named by its token. */
  const grant = async (index: number) => {
    requests[index]?.grant.resolve({
      sessionId: `s${index}`,
      serverUrl: 'wss://room.test',
      participantToken: `room-${index}`,
      creditBalance: null,
    });
    await settle();
  };
  /** A sign-out and a new sign-in: the view stops the conversation and starts the next. */
  const signOutAndIn = async () => {
    void lifecycle.stop();
    lifecycle.start();
    await settle();
  };
  return { clock, room, requests, lifecycle, phases, grant, signOutAndIn };
}

describe('a start given up before its room is joined', () => {
  it.each([
    ['the abandoned grant first', [0, 1]],
    ['the new grant first', [1, 0]],
  ])('a sign-out and sign-in before the first grant joins only the new room (%s)', async (_name, order) => {
    const t = setup();
    t.room.presentOnJoin = [{ identity: 'agent', kind: ParticipantKind.AGENT }];
    t.lifecycle.start();
    await settle();
    await t.signOutAndIn();
    expect(t.requests.map((r) => [r.key, r.signal?.aborted])).toEqual([
      ['key-1', true],
      ['key-2', false],
    ]);
    for (const index of order) await t.grant(index);
    expect(t.room.connects.map((c) => c.token)).toEqual(['room-1']);
    expect(t.room.joinedToken).toBe('room-1');
    expect(t.phases).toEqual(['entering', 'idle', 'entering', 'inSession']);
  });

  it('a sign-out during the session request joins no room at all', async () => {
    const t = setup();
    t.lifecycle.start();
    await settle();
    await t.lifecycle.stop();
    expect(t.requests[0]?.signal?.aborted).toBe(true);
    await t.grant(0);
    expect(t.room.connects).toEqual([]);
    expect(t.phases).toEqual(['entering', 'idle']);
  });

  it('a new start waits until the join already under way has been left', async () => {
    const t = setup();
    t.room.holdConnects = true;
    t.room.holdDisconnects = true;
    t.lifecycle.start();
    await settle();
    await t.grant(0);
    expect(t.room.connects.map((c) => c.token)).toEqual(['room-0']);

    await t.signOutAndIn();
    // The old join is being left: a join now would be undone by that leave, so none is asked for.
    expect(t.requests).toHaveLength(1);
    t.room.finishDisconnects();
    await settle();
    await t.grant(1);
    expect(t.room.connects.map((c) => c.token)).toEqual(['room-0', 'room-1']);
    t.room.joinAgent();
    t.room.finishConnect();
    await settle();
    expect(t.room.joinedToken).toBe('room-1');
    expect(t.phases).toEqual(['entering', 'idle', 'entering', 'inSession']);
  });
});

describe('the grace after the join', () => {
  it('an agent seen during the join, gone at its end and back within 3 s, keeps the conversation', async () => {
    const t = setup();
    t.room.holdConnects = true;
    t.lifecycle.start();
    await settle();
    await t.grant(0);
    t.room.joinAgent('agent');
    t.room.leave('agent');
    t.room.finishConnect();
    await settle();
    expect(t.phases).toEqual(['entering', 'inSession']);
    t.clock.advance(1_000);
    t.room.joinAgent('agent');
    t.clock.advance(10_000);
    expect(t.phases).toEqual(['entering', 'inSession']);
    expect(t.room.disconnects).toBe(0);
    // Without an agent coming back the grace ends it, as before.
    t.room.leave('agent');
    t.clock.advance(3_000);
    expect(t.phases.at(-1)).toBe('ended:agentError');
  });
});
