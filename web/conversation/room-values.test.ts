import * as library from 'livekit-client';
import { describe, expect, it } from 'vitest';
import { DISCONNECT_REASON, DISCONNECT_REASON_NAMES, PARTICIPANT_KIND, PARTICIPANT_KIND_NAMES, ROOM_EVENT, TRACK_KIND } from './room-values';

/** The number-to-name half of a numeric enum. */
function names(enumObject: object): Record<string, string> {
  return Object.fromEntries(Object.entries(enumObject).filter(([key]) => /^\d+$/.test(key)));
}

describe('the copied library values', () => {
  it('equal the installed library’s, so the room client reads its events and participants right', () => {
    for (const [key, value] of Object.entries(ROOM_EVENT)) expect([key, value]).toEqual([key, library.RoomEvent[key as keyof typeof ROOM_EVENT]]);
    expect(DISCONNECT_REASON).toEqual({
      CLIENT_INITIATED: library.DisconnectReason.CLIENT_INITIATED,
      ROOM_DELETED: library.DisconnectReason.ROOM_DELETED,
    });
    expect(PARTICIPANT_KIND.AGENT).toBe(library.ParticipantKind.AGENT);
    expect(TRACK_KIND.Audio).toBe(library.Track.Kind.Audio);
    expect(DISCONNECT_REASON_NAMES).toEqual(names(library.DisconnectReason));
    expect(PARTICIPANT_KIND_NAMES).toEqual(names(library.ParticipantKind));
  });
});
