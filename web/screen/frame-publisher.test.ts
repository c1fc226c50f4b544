import { describe, expect, it, vi } from 'vitest';

import { ScreenFramePublisher, type FrameRoom } from './frame-publisher';

function publisherOverRoom() {
  const sendBytes = vi.fn<FrameRoom['sendBytes']>(() => Promise.resolve());
  return { sendBytes, publisher: new ScreenFramePublisher({ sendBytes }) };
}

describe('ScreenFramePublisher', () => {
  it.each([
    ['an empty frame', 0],
    ['a frame of exactly the limit', 262_144],
  ])('sends %s as one stream on the screen topic with the capture time unchanged', async (_name, size) => {
    const { sendBytes, publisher } = publisherOverRoom();
    const bytes = new Uint8Array(size);
    await publisher.publish(bytes, 'not a time at all');
    expect(sendBytes).toHaveBeenCalledTimes(1);
    const [topic, sent, options] = sendBytes.mock.calls[0] ?? [];
    // The very bytes the host handed out: compared by identity, not element by element.
    expect(sent).toBe(bytes);
    expect(topic).toBe('ostrel.screen');
    expect(options).toEqual({ mimeType: 'image/jpeg', attributes: { capturedAt: 'not a time at all' } });
  });

  it('refuses a frame over the limit with both numbers and sends nothing', async () => {
    const { sendBytes, publisher } = publisherOverRoom();
    await expect(publisher.publish(new Uint8Array(262_145), '2026-12-13T10:00:00.000+09:00')).rejects.toThrow('上限 262144 バイトを超えています (262145)');
    expect(sendBytes).not.toHaveBeenCalled();
  });

  it("fails with the room's own error", async () => {
    const publisher = new ScreenFramePublisher({ sendBytes: () => Promise.reject(new Error('not connected')) });
    await expect(publisher.publish(new Uint8Array(3), 't')).rejects.toThrow('not connected');
  });
});
