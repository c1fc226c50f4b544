// The conversation's entries in the bootstrap's factory record. The room is the library's unless a
// test build hands in its own.
import type { BootstrapFactories } from '../app/factories';
import { ConversationLifecycle } from './lifecycle';
import type { LiveRoom } from './live-room';
import { createMicController } from './mic-controller';
import { connectWithToken, showConversationEnd, showStartFailure } from './outcomes';
import { RoomClient, type RoomClientOptions } from './room-client';
import { VoiceLevelProvider } from './voice-level';

export type ConversationFactories = Pick<
  BootstrapFactories,
  | 'voiceLevelProvider'
  | 'roomClient'
  | 'conversationLifecycle'
  | 'connectWithToken'
  | 'showStartFailure'
  | 'showConversationEnd'
  | 'micController'
>;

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
