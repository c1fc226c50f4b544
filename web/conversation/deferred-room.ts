// The room the page creates at start-up: a stand-in that loads the room library (most of the page's
// code) only when first needed, so that the sign-in form does not wait for it. Registrations are
// kept and handed to the library's Room once it exists; until then the room reads as a fresh,
// unjoined Room would.
import type { LiveLocalParticipant, LiveParticipant, LiveRoom, LiveRoomEvents } from './live-room';

type LiveKitRoomModule = typeof import('./livekit-room');

let library_: Promise<LiveKitRoomModule> | null = null;

/** Loads the library's chunk once; a failed load is tried again by the next caller. */
function loadLibrary(): Promise<LiveKitRoomModule> {
  library_ ??= import('./livekit-room').catch((error: unknown) => {
    library_ = null;
    throw error;
  });
  return library_;
}

/** Starts loading the library in the background; a room that needs it first waits for the same load. */
export function preloadRoomLibrary(): void {
  loadLibrary().catch((error: unknown) => console.error('[room] 会話の部品を読み込めませんでした', error));
}

const NO_PARTICIPANTS: ReadonlyMap<string, LiveParticipant> = new Map();

type Registration = { [E in keyof LiveRoomEvents]: [E, LiveRoomEvents[E]] }[keyof LiveRoomEvents];

export class DeferredLiveRoom implements LiveRoom {
  readonly localParticipant: LiveLocalParticipant;
  private room_: LiveRoom | null = null;
  private loading_: Promise<LiveRoom> | null = null;
  private readonly registrations_: Registration[] = [];

  constructor(private readonly create_: () => Promise<LiveRoom> = async () => (await loadLibrary()).createLiveKitRoom()) {
    const current = (): LiveRoom | null => this.room_;
    const loaded = (): Promise<LiveRoom> => this.load();
    this.localParticipant = {
      get identity() {
        return current()?.localParticipant.identity ?? '';
      },
      get isMicrophoneEnabled() {
        return current()?.localParticipant.isMicrophoneEnabled ?? false;
      },
      setMicrophoneEnabled: async (enabled) => (await loaded()).localParticipant.setMicrophoneEnabled(enabled),
      streamBytes: async (options) => (await loaded()).localParticipant.streamBytes(options),
    };
  }

  get name(): string {
    return this.room_?.name ?? '';
  }

  get remoteParticipants(): ReadonlyMap<string, LiveParticipant> {
    return this.room_?.remoteParticipants ?? NO_PARTICIPANTS;
  }

  /** A fresh Room may play audio until a playback attempt has been refused. */
  get canPlaybackAudio(): boolean {
    return this.room_?.canPlaybackAudio ?? true;
  }

  async connect(url: string, token: string): Promise<void> {
    await (await this.load()).connect(url, token);
  }

  async disconnect(): Promise<void> {
    // Without a Room nothing was joined; a load under way may carry a connect that must be ended.
    if (this.loading_ === null) return;
    let room: LiveRoom;
    try {
      room = await this.loading_;
    } catch {
      return;
    }
    await room.disconnect();
  }

  async startAudio(): Promise<void> {
    await (await this.load()).startAudio();
  }

  on<E extends keyof LiveRoomEvents>(event: E, listener: LiveRoomEvents[E]): this {
    this.registrations_.push([event, listener] as Registration);
    this.room_?.on(event, listener);
    return this;
  }

  /** The library's Room, created once, with every registration made so far. */
  load(): Promise<LiveRoom> {
    this.loading_ ??= this.create_().then(
      (room) => {
        for (const [event, listener] of this.registrations_) room.on(event, listener as never);
        this.room_ = room;
        return room;
      },
      (error: unknown) => {
        this.loading_ = null;
        throw error;
      },
    );
    return this.loading_;
  }
}
