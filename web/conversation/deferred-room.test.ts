import { describe, expect, it, vi } from 'vitest';
import { DeferredLiveRoom } from './deferred-room';
import type { LiveParticipant, LiveRoom } from './live-room';
import { RoomClient } from './room-client';
import { ROOM_EVENT } from './room-values';
import { deferred, settle } from '../shell/testing/deferred';
import { FakeRoom } from './testing/fake-room';

/** A deferred room over a fake whose load the test finishes (or fails) by hand. */
function setup() {
  const fake = new FakeRoom();
  const loads: Array<ReturnType<typeof deferred<LiveRoom>>> = [];
  const create = vi.fn(() => {
    const load = deferred<LiveRoom>();
    loads.push(load);
    return load.promise;
  });
  const room = new DeferredLiveRoom(create);
  const client = new RoomClient('https://api.example.com', '0.1.1', {
    room,
    log: () => {},
    requestSession: vi.fn().mockResolvedValue({ sessionId: 's', serverUrl: 'wss://room.example', participantToken: 'pt', creditBalance: null }),
  });
  const calls: string[] = [];
  client.setOnAgentJoined(() => calls.push('joined'));
  const finishLoad = async (): Promise<void> => {
    loads.at(-1)?.resolve(fake);
    await settle();
  };
  return { fake, loads, create, room, client, calls, finishLoad };
}

describe('the deferred room', () => {
  it('reads as a fresh room and leaves without loading the library', async () => {
    const t = setup();
    expect(t.client.hasAgent()).toBe(false);
    expect(t.client.getIsMicrophoneEnabled()).toBe(false);
    expect(t.room.name).toBe('');
    expect(t.room.localParticipant.identity).toBe('');
    await t.client.ensureAudioPlayback();
    await t.client.disconnect();
    expect(t.create).not.toHaveBeenCalled();
  });

  it('loads once for every caller and hands the room the registrations made before and after', async () => {
    const t = setup();
    const first = t.client.connect('tok', 'key-1');
    const mic = t.client.setMicrophoneEnabled(true);
    await settle();
    expect(t.create).toHaveBeenCalledTimes(1);
    await t.finishLoad();
    await Promise.all([first, mic]);
    expect(t.fake.connects).toEqual([{ url: 'wss://room.example', token: 'pt' }]);
    expect(t.client.getIsMicrophoneEnabled()).toBe(true);

    t.fake.joinAgent();
    expect(t.calls).toEqual(['joined']);
    expect(t.client.hasAgent()).toBe(true);
    // A registration after the load goes straight to the room.
    const late = vi.fn<(participant: LiveParticipant) => void>();
    t.room.on(ROOM_EVENT.ParticipantDisconnected, late);
    t.fake.leave('agent');
    expect(late).toHaveBeenCalledTimes(1);
    expect(t.create).toHaveBeenCalledTimes(1);
  });

  it('ends a connect that was waiting for the load when the page leaves meanwhile', async () => {
    const t = setup();
    const connecting = t.room.connect('wss://room.example', 'pt');
    const leaving = t.room.disconnect();
    await t.finishLoad();
    await Promise.all([connecting, leaving]);
    expect(t.fake.connects).toHaveLength(1);
    expect(t.fake.disconnects).toBe(1);
    expect(t.fake.connected).toBe(false);
  });

  it('reports a failed load to the caller and tries again on the next use', async () => {
    const t = setup();
    const connecting = t.room.connect('wss://room.example', 'pt');
    const leaving = t.room.disconnect();
    t.loads[0]?.reject(new Error('chunk missing'));
    await expect(connecting).rejects.toThrow('chunk missing');
    // Nothing was joined, so leaving succeeds.
    await expect(leaving).resolves.toBeUndefined();

    const again = t.room.connect('wss://room.example', 'pt');
    await settle();
    expect(t.create).toHaveBeenCalledTimes(2);
    await t.finishLoad();
    await again;
    t.fake.joinAgent();
    expect(t.calls).toEqual(['joined']);
  });

  it('loads the library’s own Room', async () => {
    const room = new DeferredLiveRoom();
    const client = new RoomClient('https://api.example.com', '0.1.1', { room, log: () => {} });
    const loaded = await room.load();
    expect(loaded.canPlaybackAudio).toBe(true);
    expect(client.hasAgent()).toBe(false);
    await expect(client.disconnect()).resolves.toBeUndefined();
  });
});
