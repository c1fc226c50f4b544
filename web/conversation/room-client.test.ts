import { DisconnectReason, ParticipantKind, RoomEvent, Track } from 'livekit-client';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { RoomClient } from './room-client';
import { OstrelSessionError } from './session-error';
import { FakeRoom, FakeTrack } from './testing/fake-room';

const grant = { sessionId: 's-1', serverUrl: 'wss://room.example', participantToken: 'pt-1', creditBalance: null };

function setup(apiBase = 'https://api.example.com') {
  const room = new FakeRoom();
  const log = vi.fn<(message: string) => void>();
  const requestSession = vi.fn().mockResolvedValue(grant);
  const client = new RoomClient(apiBase, '0.1.1', { room, log, requestSession });
  const calls: string[] = [];
  client.setOnAgentJoined(() => calls.push('joined'));
  client.setOnAgentLeft(() => calls.push('left'));
  client.setOnSessionEvent((event) => calls.push(`event:${event.type}`));
  client.setOnDisconnected((cause) => calls.push(`disconnected:${cause}`));
  client.setOnReconnecting(() => calls.push('reconnecting'));
  client.setOnReconnected(() => calls.push('reconnected'));
  return { room, log, requestSession, client, calls };
}

const fakeMediaTrack = () => ({ kind: 'audio', id: 'm1' }) as unknown as MediaStreamTrack;

beforeEach(() => {
  document.body.replaceChildren();
});

describe('connect', () => {
  it.each(['', '   ', 'http://192.168.1.5', 'ftp://x'])('fails as not configured for %j without a request', async (base) => {
    const t = setup(base);
    await expect(t.client.connect('tok', 'key')).rejects.toMatchObject({
      failure: 'notConfigured',
      message: 'ルームサーバーの接続先が設定されていないか、https ではありません',
      status: null,
    });
    expect(t.requestSession).not.toHaveBeenCalled();
  });

  it('asks for a session, then joins the granted room with its token', async () => {
    const t = setup(' https://api.example.com/base ');
    await t.client.connect('tok', 'key-9');
    expect(t.requestSession).toHaveBeenCalledWith(new URL('https://api.example.com/base'), 'tok', {
      idempotencyKey: 'key-9',
      clientVersion: '0.1.1',
    });
    expect(t.room.connects).toEqual([{ url: 'wss://room.example', token: 'pt-1' }]);
  });

  it('passes failures of both steps through unchanged', async () => {
    const t = setup();
    const refused = new OstrelSessionError('planRequired', 'x');
    t.requestSession.mockRejectedValueOnce(refused);
    await expect(t.client.connect('tok', 'k')).rejects.toBe(refused);
    const broken = new Error('signal failed');
    t.room.connectFailure = broken;
    await expect(t.client.connect('tok', 'k')).rejects.toBe(broken);
  });
});

describe('room events', () => {
  it('reports agents by participant kind only', () => {
    const t = setup();
    t.room.join('agent-like-name', ParticipantKind.STANDARD);
    t.room.join('sip', ParticipantKind.SIP);
    t.room.joinAgent('a1');
    expect(t.client.hasAgent()).toBe(true);
    t.room.leave('agent-like-name');
    t.room.leave('a1');
    expect(t.calls).toEqual(['joined', 'left']);
    expect(t.client.hasAgent()).toBe(false);
    expect(t.log).toHaveBeenCalledWith('誰か参加した: a1, AGENT');
  });

  it('acts on agent messages only from an agent, only on its topic', () => {
    const t = setup();
    t.room.joinAgent('a1');
    t.room.join('guest');
    t.room.send({ type: 'session_end', reason: 'IDLE' }, 'a1', 'ostrel.screen');
    expect(t.log).not.toHaveBeenCalledWith(expect.stringContaining('ostrel.'));
    t.room.send({ type: 'session_error', code: 'USER_NOT_FOUND' }, 'guest');
    t.room.send({ type: 'session_end', reason: 'IDLE' }, undefined);
    expect(t.calls).toEqual(['joined']);
    t.room.send({ type: 'session_end', reason: 'idle' }, 'a1');
    expect(t.log).toHaveBeenCalledWith('ostrel.events: 読めない知らせを捨てました');
    t.room.send({ type: 'session_end', reason: 'IDLE' }, 'a1');
    expect(t.calls).toEqual(['joined', 'event:session_end']);
  });

  it('reports a disconnect unless the page asked for it', async () => {
    const t = setup();
    await t.client.connect('tok', 'k');
    await t.client.disconnect();
    t.room.lose(DisconnectReason.ROOM_DELETED);
    t.room.lose(DisconnectReason.SIGNAL_CLOSE);
    t.room.emit(RoomEvent.Disconnected);
    t.room.reconnecting();
    t.room.reconnected();
    expect(t.calls).toEqual(['disconnected:roomDeleted', 'disconnected:other', 'disconnected:other', 'reconnecting', 'reconnected']);
  });

  it('plays every subscribed track and hands on each remote audio track', () => {
    const t = setup();
    const tracks: unknown[] = [];
    t.client.setOnAudioTrack((track) => tracks.push(track));
    const guestAudio = new FakeTrack(Track.Kind.Audio, fakeMediaTrack());
    const agentAudio = new FakeTrack(Track.Kind.Audio, fakeMediaTrack());
    const video = new FakeTrack(Track.Kind.Video, fakeMediaTrack());
    t.room.publishTrack(guestAudio, 'guest');
    t.room.publishTrack(agentAudio, 'agent');
    t.room.publishTrack(video, 'agent', Track.Source.Camera);
    expect(tracks).toEqual([guestAudio, agentAudio]);
    expect(document.querySelectorAll('audio')).toHaveLength(2);
    expect(document.querySelectorAll('video')).toHaveLength(1);
    t.room.unpublishTrack(guestAudio);
    t.room.unpublishTrack(video);
    expect(document.querySelectorAll('audio, video')).toHaveLength(1);
  });
});

describe('local participant', () => {
  it('unlocks audio playback only when the room says it cannot play', async () => {
    const t = setup();
    await t.client.ensureAudioPlayback();
    expect(t.room.startAudioCalls).toBe(0);
    t.room.canPlaybackAudio = false;
    await t.client.ensureAudioPlayback();
    expect(t.room.startAudioCalls).toBe(1);
  });

  it('switches the microphone and reports its state', async () => {
    const t = setup();
    await t.client.setMicrophoneEnabled(true);
    expect(t.client.getIsMicrophoneEnabled()).toBe(true);
    t.room.localParticipant.microphoneFailure = new Error('NotAllowedError');
    await expect(t.client.setMicrophoneEnabled(true)).rejects.toThrow('NotAllowedError');
  });

  it('sends bytes as one stream and always closes it', async () => {
    const t = setup();
    const bytes = new Uint8Array([1, 2, 3]);
    await t.client.sendBytes('ostrel.screen', bytes, { mimeType: 'image/jpeg', attributes: { seq: '4' } });
    t.room.localParticipant.failWrite = new Error('write failed');
    await expect(t.client.sendBytes('ostrel.screen', bytes, { mimeType: 'image/jpeg', attributes: {} })).rejects.toThrow('write failed');
    const [sent, failed] = t.room.localParticipant.streams;
    expect(sent).toEqual({
      options: { topic: 'ostrel.screen', mimeType: 'image/jpeg', attributes: { seq: '4' }, totalSize: 3 },
      chunks: [bytes],
      closed: true,
    });
    expect(failed?.closed).toBe(true);
  });
});
