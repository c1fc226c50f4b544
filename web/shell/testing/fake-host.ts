// A fake of the host's channel object: records every call and answers through the same JSON
// messages the real host sends.
import { HostBridge, setHostBridge, type HostChannelObject } from '../bridge';
import type { HostEventName } from '../contracts/events';

export interface RecordedCall {
  name: string;
  args: Record<string, unknown>;
  id: number;
}

export type Answer = { value: unknown } | { bytes: string } | { error: unknown };

export class FakeHost implements HostChannelObject {
  readonly calls: RecordedCall[] = [];
  private handler_: ((text: string) => void) | null = null;
  /** Answers by command name; a command without an answer stays pending until `reply`. */
  answers = new Map<string, Answer>();

  readonly message = {
    connect: (handler: (text: string) => void): void => {
      this.handler_ = handler;
    },
  };

  /** The page's bridge over this fake: sends any name, for tests of the transport itself. */
  readonly bridge = new HostBridge(this);

  invoke(name: string, argsJson: string, callId: number): void {
    this.calls.push({ name, args: JSON.parse(argsJson) as Record<string, unknown>, id: callId });
    const answer = this.answers.get(name);
    if (answer !== undefined) this.reply(callId, answer);
  }

  reply(id: number, answer: Answer): void {
    const message = 'error' in answer ? { kind: 'reply', id, ok: false, ...answer } : { kind: 'reply', id, ok: true, ...answer };
    this.send(JSON.stringify(message));
  }

  /** Any payload, so that tests can send what the host should not. */
  emit(event: HostEventName, payload: unknown): void {
    this.send(JSON.stringify({ kind: 'event', event, payload }));
  }

  send(text: string): void {
    if (this.handler_ === null) throw new Error('the page never connected to the channel');
    this.handler_(text);
  }
}

/** Installs a fresh fake host as the page's bridge; returns it. */
export function installFakeHost(): FakeHost {
  const host = new FakeHost();
  setHostBridge(host.bridge);
  return host;
}
