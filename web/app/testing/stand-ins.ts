// A lifecycle that does nothing, for bootstrap tests that replace the parts they watch.
import type { ConversationLifecycleLike, ConversationPhaseLike } from '../../shell/contracts/conversation';

export class StandInLifecycle implements ConversationLifecycleLike {
  private readonly phase_: ConversationPhaseLike = { kind: 'idle' };
  start(): void {}
  stop(): Promise<void> {
    return Promise.resolve();
  }
  getPhase(): ConversationPhaseLike {
    return this.phase_;
  }
  setOnChange(): void {}
  setOnQuotaWarning(): void {}
  notifyAgentJoined(): void {}
  notifyAgentLeft(): void {}
  notifyEvent(): void {}
  notifyDisconnected(): void {}
  notifyReconnecting(): void {}
  notifyReconnected(): void {}
}
