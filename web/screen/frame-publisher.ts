// Sends one captured JPEG into the conversation's room, where the agent reads the screen topic.
import type { SendBytesOptionsLike } from '../shell/contracts/conversation';

/** The part of the room client the publisher needs. */
export interface FrameRoom {
  sendBytes(topic: string, bytes: Uint8Array, options: SendBytesOptionsLike): Promise<void>;
}

export interface FramePublisher {
  /** `signal` withdraws the frame: nothing is sent once it fired, short of a write already under way. */
  publish(bytes: Uint8Array, capturedAt: string, signal?: AbortSignal): Promise<void>;
}

export class ScreenFramePublisher implements FramePublisher {
  static readonly TOPIC = 'ostrel.screen';
  static readonly MIME_TYPE = 'image/jpeg';
  /** The host's encoder keeps within the same limit; this is a second guard. */
  static readonly MAX_BYTES = 256 * 1024;
  static readonly ATTR_CAPTURED_AT = 'capturedAt';

  private readonly room_: FrameRoom;

  constructor(room: FrameRoom) {
    this.room_ = room;
  }

  /** One byte stream per frame, sent whole and closed; the image is neither decoded nor changed. */
  async publish(bytes: Uint8Array, capturedAt: string, signal?: AbortSignal): Promise<void> {
    const max = ScreenFramePublisher.MAX_BYTES;
    if (bytes.byteLength > max) throw new Error(`上限 ${max} バイトを超えています (${bytes.byteLength})`);
    await this.room_.sendBytes(ScreenFramePublisher.TOPIC, bytes, {
      mimeType: ScreenFramePublisher.MIME_TYPE,
      attributes: { [ScreenFramePublisher.ATTR_CAPTURED_AT]: capturedAt },
      ...(signal === undefined ? {} : { signal }),
    });
  }
}
