// The page's only way to the native host: commands out, events in, over the host's web channel.
//
// The host puts a marker `window.__OSTREL_HOST__ = { label }` and Qt's `qwebchannel.js` into the
// page before any script runs. The channel object "ostrel" carries:
//   invoke(name, argsJson, callId)     a command call; exactly one reply comes back for it
//   message(text)                      a signal with one JSON message:
//     {"kind":"reply","id":N,"ok":true,"value":...}       resolved with the value
//     {"kind":"reply","id":N,"ok":true,"bytes":"<b64>"}   resolved with a Uint8Array
//     {"kind":"reply","id":N,"ok":false,"error":...}      rejected with the error (usually a text)
//     {"kind":"event","event":"<name>","payload":...}     delivered to that event's listeners
// The shell's built-in commands are named "plugin:<module>|<command>". Every command the page
// calls, with its arguments and reply, is listed in contracts/commands.ts; every event it listens
// to, with its payload, in contracts/events.ts.
import type { CommandArgList, CommandReply, HostCommandName } from './contracts/commands';
import type { EventPayload, HostEventName } from './contracts/events';

export interface HostMarker {
  label: string;
}

/** The channel object as the page sees it (Qt's QWebChannel proxy of the host's bridge). */
export interface HostChannelObject {
  invoke(name: string, argsJson: string, callId: number): void;
  message: { connect(handler: (text: string) => void): void };
}

interface QWebChannelCtor {
  new (transport: unknown, ready: (channel: { objects: Record<string, unknown> }) => void): unknown;
}

declare global {
  interface Window {
    __OSTREL_HOST__?: HostMarker;
    qt?: { webChannelTransport?: unknown };
    QWebChannel?: QWebChannelCtor;
  }
}

/** What an event listener receives: the event's name and its JSON payload. */
export interface HostEvent<T> {
  event: string;
  payload: T;
}

export type EventHandler<T> = (event: HostEvent<T>) => void;
export type UnlistenFn = () => void;

/** True when the host bridge is present: the page runs inside the native host. */
export function isHosted(): boolean {
  if (typeof window === 'undefined') return false;
  const marker = window.__OSTREL_HOST__;
  return typeof marker === 'object' && marker !== null && window.qt?.webChannelTransport != null;
}

/** A handle of the page's own window: the label every window operation sends. */
export interface WindowHandle {
  readonly label: string;
}

export function currentWindow(): WindowHandle {
  const label = typeof window !== 'undefined' ? window.__OSTREL_HOST__?.label : undefined;
  return { label: typeof label === 'string' && label !== '' ? label : 'main' };
}

interface Pending {
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

/** One message from the host: a reply to a call, or an event. */
export type HostMessage =
  | { kind: 'reply'; id: number; ok: true; value?: unknown; bytes?: string }
  | { kind: 'reply'; id: number; ok: false; error: unknown }
  | { kind: 'event'; event: string; payload: unknown };

function decodeBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Call bookkeeping over one channel object; the object may arrive later than the first call. */
export class HostBridge {
  private readonly object_: Promise<HostChannelObject>;
  private nextId_ = 1;
  private readonly pending_ = new Map<number, Pending>();
  private readonly listeners_ = new Map<string, Set<EventHandler<unknown>>>();

  constructor(object: Promise<HostChannelObject> | HostChannelObject) {
    this.object_ = Promise.resolve(object);
    void this.object_.then(
      (obj) => obj.message.connect((text) => this.receive_(text)),
      () => undefined,
    );
  }

  /** Sends any name with any arguments: the transport under `command`, and what tests drive. */
  invoke<T>(name: string, args: object = {}): Promise<T> {
    const id = this.nextId_++;
    const reply = new Promise<T>((resolve, reject) => {
      this.pending_.set(id, { resolve: resolve as (value: unknown) => void, reject });
    });
    this.object_.then(
      (obj) => obj.invoke(name, JSON.stringify(args), id),
      (error: unknown) => this.settle_(id, false, error),
    );
    return reply;
  }

  /** Calls one of the commands of the typed map. */
  command<K extends HostCommandName>(name: K, ...args: CommandArgList<K>): Promise<CommandReply<K>> {
    return this.invoke<CommandReply<K>>(name, args[0] ?? {});
  }

  /** Registers the handler, then asks the shell to deliver the event to this page. */
  async listen<K extends HostEventName>(event: K, handler: EventHandler<EventPayload<K>>): Promise<UnlistenFn> {
    let handlers = this.listeners_.get(event);
    if (handlers === undefined) {
      handlers = new Set();
      this.listeners_.set(event, handlers);
    }
    const entry = handler as EventHandler<unknown>;
    handlers.add(entry);
    let eventId: number;
    try {
      eventId = await this.command('plugin:event|listen', { event, target: { kind: 'Any' } });
    } catch (error) {
      handlers.delete(entry);
      throw error;
    }
    return () => {
      handlers.delete(entry);
      this.command('plugin:event|unlisten', { event, eventId }).catch((error: unknown) =>
        console.error('[bridge] イベントの購読を解除できませんでした', error),
      );
    };
  }

  private settle_(id: number, ok: boolean, value: unknown): void {
    const pending = this.pending_.get(id);
    if (pending === undefined) return;
    this.pending_.delete(id);
    if (ok) pending.resolve(value);
    else pending.reject(value);
  }

  private receive_(text: string): void {
    let message: HostMessage;
    try {
      message = JSON.parse(text) as HostMessage;
    } catch (error) {
      console.error('[bridge] ホストからのメッセージを読めません', error);
      return;
    }
    if (message.kind === 'reply') {
      if (message.ok) {
        const value = typeof message.bytes === 'string' ? decodeBase64(message.bytes) : (message.value ?? null);
        this.settle_(message.id, true, value);
      } else {
        this.settle_(message.id, false, message.error);
      }
    } else if (message.kind === 'event') {
      const handlers = this.listeners_.get(message.event);
      if (handlers === undefined) return;
      const record: HostEvent<unknown> = { event: message.event, payload: message.payload ?? null };
      // A copy: a handler may end its own listening while we deliver.
      for (const handler of [...handlers]) {
        try {
          handler(record);
        } catch (error) {
          console.error(`[bridge] イベント ${message.event} の処理に失敗しました`, error);
        }
      }
    }
  }
}

function connectQtChannel(): Promise<HostChannelObject> {
  return new Promise((resolve, reject) => {
    const Channel = window.QWebChannel;
    const transport = window.qt?.webChannelTransport;
    if (Channel === undefined || transport == null) {
      reject('ホストとの通信路がありません');
      return;
    }
    try {
      new Channel(transport, (channel) => {
        const object = channel.objects['ostrel'] as HostChannelObject | undefined;
        if (object === undefined) reject('ホストの窓口が見つかりません');
        else resolve(object);
      });
    } catch (error) {
      reject(error);
    }
  });
}

let bridge_: HostBridge | null = null;

function bridge(): HostBridge {
  if (bridge_ === null) bridge_ = new HostBridge(isHosted() ? connectQtChannel() : Promise.reject('ホストがありません'));
  return bridge_;
}

/** Replaces the page's bridge (tests hand in a bridge over a fake channel object); null resets. */
export function setHostBridge(replacement: HostBridge | null): void {
  bridge_ = replacement;
}

/** Calls a host command with its argument object; resolves with the reply, rejects with the host's error. */
export function invokeCommand<K extends HostCommandName>(name: K, ...args: CommandArgList<K>): Promise<CommandReply<K>> {
  return bridge().command(name, ...args);
}

/** Listens to a host event of the typed map; resolves with a function that ends the listening. */
export function listenEvent<K extends HostEventName>(event: K, handler: EventHandler<EventPayload<K>>): Promise<UnlistenFn> {
  return bridge().listen(event, handler);
}
