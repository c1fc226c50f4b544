// A room that runs in the page without a room server: the same events, with the library's own
// event names and enum values, driven by tests. Never part of the production bundle.
//
// Joining behaves as the library's Room does: a connect while joined does nothing, a connect while
// one is under way returns that one, and a disconnect during a connect cancels it. The library
// also holds a connect back until a disconnect under way has finished; this fake does not, so the
// tests see whether the page itself waits for its leave before it joins again.
import { ConnectionState, DisconnectReason, ParticipantKind, RoomEvent, Track } from 'livekit-client';
import { deferred, type Deferred } from '../../shell/testing/deferred';
import type {
  LiveByteStreamWriter,
  LiveLocalParticipant,
  LiveParticipant,
  LivePublication,
  LiveRoom,
  LiveRoomEvents,
  LiveStreamBytesOptions,
  LiveTrack,
} from '../live-room';

type Listener = (...args: never[]) => void;

export interface SentStream {
  options: LiveStreamBytesOptions;
  chunks: Uint8Array[];
  closed: boolean;
}

/** A remote track whose media comes from wherever the test gets a MediaStreamTrack. */
export class FakeTrack implements LiveTrack {
  readonly elements: HTMLMediaElement[] = [];
  constructor(
    readonly kind: Track.Kind,
    readonly mediaStreamTrack: MediaStreamTrack,
  ) {}

  attach(): HTMLMediaElement {
    const element = document.createElement(this.kind === Track.Kind.Video ? 'video' : 'audio');
    element.autoplay = true;
    if (typeof MediaStreamTrack !== 'undefined' && this.mediaStreamTrack instanceof MediaStreamTrack)
      element.srcObject = new MediaStream([this.mediaStreamTrack]);
    this.elements.push(element);
    return element;
  }

  detach(): HTMLMediaElement[] {
    const detached = this.elements.splice(0);
    for (const element of detached) element.srcObject = null;
    return detached;
  }
}

class FakeLocalParticipant implements LiveLocalParticipant {
  identity = 'me';
  isMicrophoneEnabled = false;
  readonly streams: SentStream[] = [];
  /** Makes the next microphone switches fail with this error. */
  microphoneFailure: Error | null = null;
  failWrite: Error | null = null;
  /** Opening a stream, or writing to one, waits for `releaseStreams` (the header or the bytes in transit). */
  holdStreams: 'open' | 'write' | null = null;
  private readonly heldStreams_: Array<() => void> = [];
  private stream_: MediaStream | null = null;

  constructor(private readonly room_: FakeRoom) {}

  async setMicrophoneEnabled(enabled: boolean): Promise<void> {
    if (this.microphoneFailure !== null) throw this.microphoneFailure;
    // In a browser, really open the (fake) capture device, as the library would.
    if (enabled && this.stream_ === null && typeof navigator !== 'undefined' && navigator.mediaDevices) {
      this.stream_ = await navigator.mediaDevices.getUserMedia({ audio: true });
    }
    if (!enabled) {
      for (const track of this.stream_?.getTracks() ?? []) track.stop();
      this.stream_ = null;
    }
    if (this.isMicrophoneEnabled === enabled) return;
    this.isMicrophoneEnabled = enabled;
    const publication: LivePublication = { source: Track.Source.Microphone, trackSid: 'TR_local_mic' };
    this.room_.emit(enabled ? RoomEvent.LocalTrackPublished : RoomEvent.LocalTrackUnpublished, publication);
  }

  async streamBytes(options: LiveStreamBytesOptions): Promise<LiveByteStreamWriter> {
    const stream: SentStream = { options, chunks: [], closed: false };
    this.streams.push(stream);
    if (this.holdStreams === 'open') await this.held_();
    return {
      write: async (chunk) => {
        if (this.holdStreams === 'write') await this.held_();
        if (this.failWrite !== null) throw this.failWrite;
        stream.chunks.push(chunk);
      },
      close: async () => {
        stream.closed = true;
      },
    };
  }

  releaseStreams(): void {
    for (const resolve of this.heldStreams_.splice(0)) resolve();
  }

  private held_(): Promise<void> {
    return new Promise((resolve) => this.heldStreams_.push(resolve));
  }
}

export class FakeRoom implements LiveRoom {
  name = 'fake-room';
  canPlaybackAudio = true;
  startAudioCalls = 0;
  readonly remoteParticipants = new Map<string, LiveParticipant>();
  readonly localParticipant: FakeLocalParticipant = new FakeLocalParticipant(this);
  readonly connects: Array<{ url: string; token: string }> = [];
  disconnects = 0;
  /** Makes the next connects fail with this error. */
  connectFailure: Error | null = null;
  /** Participants that are in the room when it is joined. */
  presentOnJoin: LiveParticipant[] = [];
  /** Connects stay under way until `finishConnect`; disconnects until `finishDisconnects`. */
  holdConnects = false;
  holdDisconnects = false;
  private readonly listeners_ = new Map<string, Set<Listener>>();
  private connected_ = false;
  private connecting_: Deferred<void> | null = null;
  private readonly heldDisconnects_: Array<() => void> = [];

  on<E extends keyof LiveRoomEvents>(event: E, listener: LiveRoomEvents[E]): this {
    let set = this.listeners_.get(event);
    if (set === undefined) this.listeners_.set(event, (set = new Set()));
    set.add(listener as Listener);
    return this;
  }

  emit<E extends keyof LiveRoomEvents>(event: E, ...args: Parameters<LiveRoomEvents[E]>): void {
    for (const listener of this.listeners_.get(event) ?? []) (listener as (...a: unknown[]) => void)(...args);
  }

  get connected(): boolean {
    return this.connected_;
  }

  /** The grant of the room joined or being joined. */
  get joinedToken(): string | null {
    return this.connected_ || this.connecting_ !== null ? (this.connects.at(-1)?.token ?? null) : null;
  }

  connect(url: string, token: string): Promise<void> {
    if (this.connected_) return Promise.resolve();
    if (this.connecting_ !== null) return this.connecting_.promise;
    this.connects.push({ url, token });
    this.emit(RoomEvent.ConnectionStateChanged, ConnectionState.Connecting);
    if (this.connectFailure !== null) {
      this.emit(RoomEvent.ConnectionStateChanged, ConnectionState.Disconnected);
      return Promise.reject(this.connectFailure);
    }
    const attempt = deferred();
    this.connecting_ = attempt;
    if (!this.holdConnects) this.finishConnect();
    return attempt.promise;
  }

  /** Completes the connect under way: the room is joined. */
  finishConnect(): void {
    const attempt = this.connecting_;
    if (attempt === null) throw new Error('no connect under way');
    this.connecting_ = null;
    for (const participant of this.presentOnJoin) this.remoteParticipants.set(participant.identity, participant);
    this.connected_ = true;
    this.emit(RoomEvent.ConnectionStateChanged, ConnectionState.Connected);
    this.emit(RoomEvent.Connected);
    attempt.resolve();
  }

  async disconnect(): Promise<void> {
    this.disconnects += 1;
    const attempt = this.connecting_;
    if (!this.connected_ && attempt === null) return;
    this.connecting_ = null;
    attempt?.reject(new Error('Client initiated disconnect'));
    if (this.holdDisconnects) await new Promise<void>((resolve) => this.heldDisconnects_.push(resolve));
    this.drop_(DisconnectReason.CLIENT_INITIATED);
  }

  /** Lets the disconnects under way complete. */
  finishDisconnects(): void {
    for (const resolve of this.heldDisconnects_.splice(0)) resolve();
  }

  async startAudio(): Promise<void> {
    this.startAudioCalls += 1;
    this.canPlaybackAudio = true;
  }

  // Test controls.

  join(identity: string, kind: ParticipantKind = ParticipantKind.STANDARD): LiveParticipant {
    const participant: LiveParticipant = { identity, kind };
    this.remoteParticipants.set(identity, participant);
    this.emit(RoomEvent.ParticipantConnected, participant);
    return participant;
  }

  joinAgent(identity = 'agent'): LiveParticipant {
    return this.join(identity, ParticipantKind.AGENT);
  }

  leave(identity: string): void {
    const participant = this.remoteParticipants.get(identity);
    if (participant === undefined) return;
    this.remoteParticipants.delete(identity);
    this.emit(RoomEvent.ParticipantDisconnected, participant);
  }

  /** Sends a data packet as `from` (a participant identity, or undefined for the server). */
  send(payload: unknown, from: string | undefined, topic = 'ostrel.events'): void {
    const bytes = payload instanceof Uint8Array ? payload : new TextEncoder().encode(JSON.stringify(payload));
    const participant = from === undefined ? undefined : this.remoteParticipants.get(from);
    this.emit(RoomEvent.DataReceived, bytes, participant, undefined, topic);
  }

  publishTrack(track: LiveTrack, from: string, source: Track.Source = Track.Source.Microphone): void {
    const participant = this.remoteParticipants.get(from) ?? { identity: from, kind: ParticipantKind.STANDARD };
    this.emit(RoomEvent.TrackSubscribed, track, { source, trackSid: `TR_${from}_${source}` }, participant);
  }

  unpublishTrack(track: LiveTrack): void {
    this.emit(RoomEvent.TrackUnsubscribed, track);
  }

  reconnecting(): void {
    this.emit(RoomEvent.Reconnecting);
  }

  reconnected(): void {
    this.emit(RoomEvent.Reconnected);
  }

  /** The server ends the connection. */
  lose(reason: DisconnectReason = DisconnectReason.UNKNOWN_REASON): void {
    this.drop_(reason);
  }

  private drop_(reason: DisconnectReason): void {
    this.connected_ = false;
    this.remoteParticipants.clear();
    if (this.localParticipant.isMicrophoneEnabled) void this.localParticipant.setMicrophoneEnabled(false);
    this.emit(RoomEvent.ConnectionStateChanged, ConnectionState.Disconnected);
    this.emit(RoomEvent.Disconnected, reason);
  }
}
