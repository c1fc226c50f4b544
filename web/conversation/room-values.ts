// The library's enum values that the room client reads, copied here so that the page's first
// chunk does not carry the library (it loads when a conversation first needs it). Typed as the
// library's own members, so they fit its event and participant types; a test keeps them equal.
import type { DisconnectReason, ParticipantKind, RoomEvent, Track } from 'livekit-client';

export const ROOM_EVENT = {
  ConnectionStateChanged: 'connectionStateChanged' as RoomEvent.ConnectionStateChanged,
  Connected: 'connected' as RoomEvent.Connected,
  Disconnected: 'disconnected' as RoomEvent.Disconnected,
  Reconnecting: 'reconnecting' as RoomEvent.Reconnecting,
  Reconnected: 'reconnected' as RoomEvent.Reconnected,
  DataReceived: 'dataReceived' as RoomEvent.DataReceived,
  LocalTrackPublished: 'localTrackPublished' as RoomEvent.LocalTrackPublished,
  LocalTrackUnpublished: 'localTrackUnpublished' as RoomEvent.LocalTrackUnpublished,
  TrackSubscribed: 'trackSubscribed' as RoomEvent.TrackSubscribed,
  TrackUnsubscribed: 'trackUnsubscribed' as RoomEvent.TrackUnsubscribed,
  ParticipantConnected: 'participantConnected' as RoomEvent.ParticipantConnected,
  ParticipantDisconnected: 'participantDisconnected' as RoomEvent.ParticipantDisconnected,
} as const;

export const DISCONNECT_REASON = {
  CLIENT_INITIATED: 1 as DisconnectReason.CLIENT_INITIATED,
  ROOM_DELETED: 5 as DisconnectReason.ROOM_DELETED,
} as const;

export const PARTICIPANT_KIND = {
  AGENT: 4 as ParticipantKind.AGENT,
} as const;

export const TRACK_KIND = {
  Audio: 'audio' as Track.Kind.Audio,
} as const;

/** Names for the room's log lines. */
export const DISCONNECT_REASON_NAMES: Readonly<Record<number, string>> = {
  0: 'UNKNOWN_REASON',
  1: 'CLIENT_INITIATED',
  2: 'DUPLICATE_IDENTITY',
  3: 'SERVER_SHUTDOWN',
  4: 'PARTICIPANT_REMOVED',
  5: 'ROOM_DELETED',
  6: 'STATE_MISMATCH',
  7: 'JOIN_FAILURE',
  8: 'MIGRATION',
  9: 'SIGNAL_CLOSE',
  10: 'ROOM_CLOSED',
  11: 'USER_UNAVAILABLE',
  12: 'USER_REJECTED',
  13: 'SIP_TRUNK_FAILURE',
  14: 'CONNECTION_TIMEOUT',
  15: 'MEDIA_FAILURE',
  16: 'AGENT_ERROR',
};

export const PARTICIPANT_KIND_NAMES: Readonly<Record<number, string>> = {
  0: 'STANDARD',
  1: 'INGRESS',
  2: 'EGRESS',
  3: 'SIP',
  4: 'AGENT',
  7: 'CONNECTOR',
  8: 'BRIDGE',
};
