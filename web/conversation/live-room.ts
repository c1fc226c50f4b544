// The narrow slice of the room library's Room that RoomClient uses. The real Room is the default;
// tests drive RoomClient through a fake with the same events and the library's own enum values.
import {
  Room,
  RoomEvent,
  type ConnectionState,
  type DisconnectReason,
  type ParticipantKind,
  type Track,
} from 'livekit-client';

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

/** The library's Room with its default options. */
export function createLiveKitRoom(): LiveRoom {
  const room = new Room();
  return {
    get name() {
      return room.name;
    },
    get remoteParticipants() {
      return room.remoteParticipants;
    },
    get localParticipant() {
      return room.localParticipant;
    },
    get canPlaybackAudio() {
      return room.canPlaybackAudio;
    },
    connect: (url, token) => room.connect(url, token),
    disconnect: () => room.disconnect(),
    startAudio: () => room.startAudio(),
    on(event, listener) {
      // The library's listener types name its concrete classes; ours name the members we read.
      return room.on(event, listener as never);
    },
  };
}
