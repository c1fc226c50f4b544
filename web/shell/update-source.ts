// Where updates come from: the shell's updater in the host; never available in a plain browser.
import { invokeCommand } from './bridge';

/** A found update; `prepare` downloads it into the host, `install` installs the downloaded package. */
export interface UpdateCandidate {
  readonly version: string;
  prepare(): Promise<void>;
  install(): Promise<void>;
}

export interface UpdateSource {
  isAvailable(): boolean;
  currentVersion(): Promise<string>;
  check(): Promise<UpdateCandidate | null>;
}

/** A handle of the update that the host's updater keeps pending. */
class PendingUpdate implements UpdateCandidate {
  constructor(
    private readonly rid_: number,
    readonly version: string,
  ) {}

  async prepare(): Promise<void> {
    await invokeCommand('plugin:updater|download', { rid: this.rid_ });
  }

  async install(): Promise<void> {
    await invokeCommand('plugin:updater|install', { rid: this.rid_ });
  }
}

export class HostUpdateSource implements UpdateSource {
  isAvailable(): boolean {
    return true;
  }

  currentVersion(): Promise<string> {
    return invokeCommand('plugin:app|version');
  }

  async check(): Promise<UpdateCandidate | null> {
    const reply = await invokeCommand('plugin:updater|check');
    if (reply === null || reply === undefined) return null;
    return new PendingUpdate(reply.rid, reply.version);
  }
}

export class BrowserUpdateSource implements UpdateSource {
  isAvailable(): boolean {
    return false;
  }
  currentVersion(): Promise<string> {
    return Promise.resolve('dev');
  }
  check(): Promise<UpdateCandidate | null> {
    return Promise.resolve(null);
  }
}
