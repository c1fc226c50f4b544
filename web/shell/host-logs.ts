// The host's log facilities; they exist only inside the host.
import { invokeCommand } from './bridge';
import type { LogLevel } from './contracts/commands';
import { redactSnapshot } from './redaction';

export class HostLogs {
  async write(level: LogLevel, message: string): Promise<void> {
    await invokeCommand('log_write', { level, message });
  }

  async openFolder(): Promise<void> {
    await invokeCommand('logs_open_dir');
  }

  /** Reads the log snapshot, redacts it line by line and has the host save it to Downloads. */
  async exportDiagnostics(): Promise<void> {
    const snapshot = await invokeCommand('logs_read_snapshot');
    await invokeCommand('logs_export_diagnostics', { contents: redactSnapshot(snapshot) });
  }

  async openSupportContact(): Promise<void> {
    await invokeCommand('logs_open_support_contact');
  }
}

/** Opens the open-source notices file shipped with the application. */
export async function openThirdPartyNotices(): Promise<void> {
  await invokeCommand('notices_open');
}
