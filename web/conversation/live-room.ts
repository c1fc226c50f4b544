// The narrow slice of the room library's Room that RoomClient uses. The real Room is the default;
// tests drive RoomClient through a fake with the same events and the library's own enum values.
// Types only: the library itself loads lazily (deferred-room.ts).
import type { ConnectionState, DisconnectReason, ParticipantKind, RoomEvent, Track } from 'livekit-client';

export interface LiveParticipant {
  readonly identity: string;
  readonly kind: ParticipantKind;
}

export interface LiveTrack {
  readonly kind: Track.Kind;
  readonly mediaStreamTrack: MediaStreamTrack;
  attach(): HTMLMediaElement;
  detach(): HTMLMediaElement[];
}

export interface LivePublication {
  readonly source: Track.Source;
  readonly trackSid: string;
}

export interface LiveByteStreamWriter {
  write(chunk: Uint8Array): Promise<void>;
  close(): Promise<void>;
}

export interface LiveStreamBytesOptions {
  topic: string;
  mimeType: string;
  attributes: Record<string, string>;
  totalSize: number;
}

export interface LiveLocalParticipant {
  readonly identity: string;
  readonly isMicrophoneEnabled: boolean;
  setMicrophoneEnabled(enabled: boolean): Promise<unknown>;
  streamBytes(options: LiveStreamBytesOptions): Promise<LiveByteStreamWriter>;
}

/** Listener signatures of the room events RoomClient registers, keyed by the library's own event names. */
export interface LiveRoomEvents {
  [RoomEvent.ConnectionStateChanged]: (state: ConnectionState) => void;
  [RoomEvent.Connected]: () => void;
  [RoomEvent.Disconnected]: (reason?: DisconnectReason) => void;
  [RoomEvent.Reconnecting]: () => void;
  [RoomEvent.Reconnected]: () => void;
  [RoomEvent.DataReceived]: (payload: Uint8Array, participant?: LiveParticipant, kind?: unknown, topic?: string) => void;
  [RoomEvent.LocalTrackPublished]: (publication: LivePublication) => void;
  [RoomEvent.LocalTrackUnpublished]: (publication: LivePublication) => void;
  [RoomEvent.TrackSubscribed]: (track: LiveTrack, publication: LivePublication, participant: LiveParticipant) => void;
  [RoomEvent.TrackUnsubscribed]: (track: LiveTrack) => void;
  [RoomEvent.ParticipantConnected]: (participant: LiveParticipant) => void;
  [RoomEvent.ParticipantDisconnected]: (participant: LiveParticipant) => void;
}

export interface LiveRoom {
  readonly name: string;
  readonly remoteParticipants: ReadonlyMap<string, LiveParticipant>;
  readonly localParticipant: LiveLocalParticipant;
  readonly canPlaybackAudio: boolean;
  connect(url: string, token: string): Promise<void>;
  disconnect(): Promise<void>;
  startAudio(): Promise<void>;
  on<E extends keyof LiveRoomEvents>(event: E, listener: LiveRoomEvents[E]): unknown;
}
