// The library's Room behind the narrow interface. Only the deferred room imports this module, so
// that the library loads in its own chunk once a conversation needs it.
import { Room, type RoomEvent } from 'livekit-client';
import type { LiveRoom } from './live-room';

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
      return room.on(event as RoomEvent, listener as never);
    },
  };
}
