// The conversation's entries in the page's factory record, in the conversation's own types. The
// room is the library's unless a test build hands in its own.
import type { RoomPort } from '../shell/contracts/conversation';
import { ConversationLifecycle } from './lifecycle';
import type { LiveRoom } from './live-room';
import { createMicController } from './mic-controller';
import { connectWithToken, showConversationEnd, showStartFailure } from './outcomes';
import { RoomClient, type RoomClientOptions } from './room-client';
import { VoiceLevelProvider } from './voice-level';

export interface ConversationFactories {
  voiceLevelProvider(): VoiceLevelProvider;
  roomClient(apiBase: string, version: string): RoomClient;
  conversationLifecycle(port: RoomPort): ConversationLifecycle;
  connectWithToken: typeof connectWithToken;
  showStartFailure: typeof showStartFailure;
  showConversationEnd: typeof showConversationEnd;
  micController: typeof createMicController;
}

export interface ConversationFactoryOptions {
  /** The room every conversation joins; the library's Room when absent. */
  room?: () => LiveRoom;
  /** Overrides the backend API base address that the bootstrap read from the build. */
  apiBase?: string;
  requestSession?: RoomClientOptions['requestSession'];
}

export function conversationFactories(options: ConversationFactoryOptions = {}): ConversationFactories {
  return {
    voiceLevelProvider: () => new VoiceLevelProvider(),
    roomClient: (apiBase, version) => {
      const clientOptions: RoomClientOptions = {};
      if (options.room !== undefined) clientOptions.room = options.room();
      if (options.requestSession !== undefined) clientOptions.requestSession = options.requestSession;
      return new RoomClient(options.apiBase ?? apiBase, version, clientOptions);
    },
    conversationLifecycle: (port) => new ConversationLifecycle(port),
    connectWithToken,
    showStartFailure,
    showConversationEnd,
    micController: createMicController,
  };
}

export const CONVERSATION_FACTORIES: ConversationFactories = conversationFactories();
