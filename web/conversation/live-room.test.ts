import { describe, expect, it } from 'vitest';
import { RoomClient } from './room-client';

describe('the library room behind the narrow interface', () => {
  it('takes every registration, starts empty and leaves without having joined', async () => {
    const client = new RoomClient('https://api.example.com', '0.1.1', { log: () => {} });
    expect(client.hasAgent()).toBe(false);
    expect(client.getIsMicrophoneEnabled()).toBe(false);
    await expect(client.ensureAudioPlayback()).resolves.toBeUndefined();
    await expect(client.disconnect()).resolves.toBeUndefined();
  });
});
