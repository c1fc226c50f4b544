import type { DisconnectReason } from 'livekit-client';
import { DeferredLiveRoom } from './deferred-room';
import type { LiveParticipant, LiveRoom, LiveTrack } from './live-room';
import {
  DISCONNECT_REASON,
  DISCONNECT_REASON_NAMES,
  PARTICIPANT_KIND,
  PARTICIPANT_KIND_NAMES,
  ROOM_EVENT,
  TRACK_KIND,
} from './room-values';
import { NOT_CONFIGURED_MESSAGE, OstrelSessionError } from './session-error';
import { createRoomSession } from './session-request';
import { parseServerUrl } from './server-url';
import { parseSessionEvent, SESSION_EVENTS_TOPIC, type SessionEvent } from './session-event';

export type DisconnectCause = 'roomDeleted' | 'other';

export interface SendBytesOptions {
  mimeType: string;
  attributes: Record<string, string>;
  /** Fired when the bytes are no longer wanted: the stream is then not opened, or closed unwritten. */
  signal?: AbortSignal;
}

export interface RoomClientOptions {
  /** The room to drive; the library's Room, loaded when first needed, when absent. */
  room?: LiveRoom;
  /** Developer log lines of the room; the avatar's frame clock logger (the console) when absent. */
  log?: (message: string) => void;
  requestSession?: typeof createRoomSession;
}

/** Any number of participants may be agents; only their kind says so. */
function isAgent(participant: LiveParticipant): boolean {
  return participant.kind === PARTICIPANT_KIND.AGENT;
}

function disconnectReasonName(reason: DisconnectReason | undefined): string {
  return reason === undefined ? '-' : (DISCONNECT_REASON_NAMES[reason] ?? String(reason));
}

/** The page's one connection to the conversation room, for the whole life of the page. */
export class RoomClient {
  private readonly room_: LiveRoom;
  private readonly roomServer_: URL | null;
  private readonly clientVersion_: string | null;
  private readonly log_: (message: string) => void;
  private readonly requestSession_: typeof createRoomSession;

  onAudioTrack: ((track: LiveTrack) => void) | null = null;
  private onAgentJoined_: (() => void) | null = null;
  private onAgentLeft_: (() => void) | null = null;
  private onSessionEvent_: ((event: SessionEvent) => void) | null = null;
  private onDisconnected_: ((cause: DisconnectCause) => void) | null = null;
  private onReconnecting_: (() => void) | null = null;
  private onReconnected_: (() => void) | null = null;

  constructor(apiBase: string, clientVersion: string | null = null, options: RoomClientOptions = {}) {
    this.room_ = options.room ?? new DeferredLiveRoom();
    this.roomServer_ = parseServerUrl(apiBase);
    this.clientVersion_ = clientVersion;
    this.log_ = options.log ?? ((message) => console.log(message));
    this.requestSession_ = options.requestSession ?? createRoomSession;
    this.setupRoomEvents_();
  }

  /** `signal` gives the join up: the session request is aborted, and the room never joined after it fired. */
  async connect(accessToken: string, idempotencyKey: string, signal?: AbortSignal): Promise<void> {
    if (this.roomServer_ === null) throw new OstrelSessionError('notConfigured', NOT_CONFIGURED_MESSAGE);
    const grant = await this.requestSession_(this.roomServer_, accessToken, {
      idempotencyKey,
      clientVersion: this.clientVersion_,
      ...(signal === undefined ? {} : { signal }),
    });
    // A connect while joined does nothing: a grant that comes after its start was given up must
    // not take the room that a newer start is about to join.
    signal?.throwIfAborted();
    await this.room_.connect(grant.serverUrl, grant.participantToken);
  }

  disconnect(): Promise<void> {
    return this.room_.disconnect();
  }

  hasAgent(): boolean {
    for (const participant of this.room_.remoteParticipants.values()) {
      if (isAgent(participant)) return true;
    }
    return false;
  }

  async sendBytes(topic: string, bytes: Uint8Array, options: SendBytesOptions): Promise<void> {
    const signal = options.signal;
    signal?.throwIfAborted();
    const writer = await this.room_.localParticipant.streamBytes({
      topic,
      mimeType: options.mimeType,
      attributes: options.attributes,
      totalSize: bytes.byteLength,
    });
    try {
      // Given up while the stream opened: it closes with none of the bytes in it. A write under
      // way cannot be recalled (the library's writer has no abort).
      signal?.throwIfAborted();
      await writer.write(bytes);
    } catch (error) {
      // The stream is closed either way; the write's failure is the one worth reporting.
      await writer.close().catch(() => {});
      throw error;
    }
    await writer.close();
  }

  getIsMicrophoneEnabled(): boolean {
    return this.room_.localParticipant.isMicrophoneEnabled;
  }

  async setMicrophoneEnabled(enabled: boolean): Promise<void> {
    await this.room_.localParticipant.setMicrophoneEnabled(enabled);
  }

  /** Unlocks audio playback; called on every click, since only a user gesture may start it. */
  async ensureAudioPlayback(): Promise<void> {
    if (!this.room_.canPlaybackAudio) await this.room_.startAudio();
  }

  setOnAudioTrack(handler: ((track: LiveTrack) => void) | null): void {
    this.onAudioTrack = handler;
  }
  setOnAgentJoined(handler: (() => void) | null): void {
    this.onAgentJoined_ = handler;
  }
  setOnAgentLeft(handler: (() => void) | null): void {
    this.onAgentLeft_ = handler;
  }
  setOnSessionEvent(handler: ((event: SessionEvent) => void) | null): void {
    this.onSessionEvent_ = handler;
  }
  setOnDisconnected(handler: ((cause: DisconnectCause) => void) | null): void {
    this.onDisconnected_ = handler;
  }
  setOnReconnecting(handler: (() => void) | null): void {
    this.onReconnecting_ = handler;
  }
  setOnReconnected(handler: (() => void) | null): void {
    this.onReconnected_ = handler;
  }

  private setupRoomEvents_(): void {
    const room = this.room_;
    room.on(ROOM_EVENT.ConnectionStateChanged, (state) => this.log_(`状態: ${state}`));
    room.on(ROOM_EVENT.Connected, () => this.log_(`接続完了 ${room.name}, ${room.localParticipant.identity}`));
    room.on(ROOM_EVENT.Disconnected, (reason) => {
      this.log_(`切断 ${disconnectReasonName(reason)}`);
      // Leaving at the page's own request is not news to the lifecycle.
      if (reason === DISCONNECT_REASON.CLIENT_INITIATED) return;
      this.onDisconnected_?.(reason === DISCONNECT_REASON.ROOM_DELETED ? 'roomDeleted' : 'other');
    });
    room.on(ROOM_EVENT.Reconnecting, () => {
      this.log_('再接続しています');
      this.onReconnecting_?.();
    });
    room.on(ROOM_EVENT.Reconnected, () => {
      this.log_('再接続しました');
      this.onReconnected_?.();
    });
    room.on(ROOM_EVENT.DataReceived, (payload, participant, _kind, topic) => {
      if (topic !== SESSION_EVENTS_TOPIC) return;
      // Only the agent may end the conversation or sign the user out; anyone else could forge it.
      if (participant === undefined || !isAgent(participant)) {
        this.log_(`${SESSION_EVENTS_TOPIC}: エージェント以外からの知らせを捨てました ${participant?.identity ?? '-'}`);
        return;
      }
      const event = parseSessionEvent(payload);
      if (event === null) {
        this.log_(`${SESSION_EVENTS_TOPIC}: 読めない知らせを捨てました`);
        return;
      }
      this.onSessionEvent_?.(event);
    });
    room.on(ROOM_EVENT.LocalTrackPublished, (publication) =>
      this.log_(`自分のトラックを公開 ${publication.source}, ${publication.trackSid}`),
    );
    room.on(ROOM_EVENT.LocalTrackUnpublished, (publication) => this.log_(`自分のトラックを停止 ${publication.source}`));
    room.on(ROOM_EVENT.TrackSubscribed, (track, publication, participant) => {
      this.log_(`購読開始 ${participant.identity}, ${track.kind}, ${publication.source}`);
      // Everything subscribed plays, whoever published it.
      const element = track.attach();
      element.hidden = true;
      document.body.appendChild(element);
      if (track.kind === TRACK_KIND.Audio) this.onAudioTrack?.(track);
    });
    room.on(ROOM_EVENT.TrackUnsubscribed, (track) => {
      for (const element of track.detach()) element.remove();
    });
    room.on(ROOM_EVENT.ParticipantConnected, (participant) => {
      this.log_(`誰か参加した: ${participant.identity}, ${PARTICIPANT_KIND_NAMES[participant.kind] ?? participant.kind}`);
      if (isAgent(participant)) this.onAgentJoined_?.();
    });
    room.on(ROOM_EVENT.ParticipantDisconnected, (participant) => {
      this.log_(`誰か抜けた: ${participant.identity}`);
      if (isAgent(participant)) this.onAgentLeft_?.();
    });
  }
}
