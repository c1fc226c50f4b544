// Console capture: everything the page writes to its console, and every error nothing caught,
// also goes to the host's log, redacted and cut. Installed first thing, and only inside the host.
import type { LogLevel } from './contracts/commands';
import { redactLogText } from './redaction';

/** The captured console methods and the host log level each one sends. */
const CONSOLE_LEVELS = [
  ['log', 'info'],
  ['info', 'info'],
  ['warn', 'warn'],
  ['error', 'error'],
] as const satisfies readonly (readonly [keyof Console, LogLevel])[];

type CapturedMethod = (typeof CONSOLE_LEVELS)[number][0];

/** Where records go: the host's logs client. */
export interface LogWriter {
  write(level: LogLevel, message: string): Promise<void>;
}

/** The console and the window listeners the capture hooks into; the page's own by default. */
export interface CaptureEnvironment {
  console: Pick<Console, CapturedMethod>;
  addWindowListener(type: 'error' | 'unhandledrejection', listener: (event: Event) => void): void;
}

function defaultEnvironment(): CaptureEnvironment {
  return {
    console,
    addWindowListener: (type, listener) => window.addEventListener(type, listener),
  };
}

/** The text form of one console argument. */
export function formatLogValue(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value instanceof Error) {
    const stack = typeof value.stack === 'string' ? value.stack : '';
    // Engines start the stack with "Name: message"; the message would otherwise appear twice.
    if (stack !== '' && stack.includes(value.message)) return stack;
    const head = `${value.name}: ${value.message}`;
    return stack !== '' ? `${head}\n${stack}` : head;
  }
  if (value === undefined) return 'undefined';
  if (typeof value === 'object' && value !== null) {
    try {
      const json = JSON.stringify(value) as string | undefined;
      if (json !== undefined) return json;
    } catch {
      // A cycle or a value JSON cannot hold: the ordinary text form below.
    }
    return String(value);
  }
  return String(value);
}

/** Hooks the console and the window's error events; cannot be undone. */
export function installConsoleCapture(logs: LogWriter, environment: CaptureEnvironment = defaultEnvironment()): void {
  // A console call made while a record is being formatted or handed over (a toJSON that logs,
  // say) is shown but not captured again.
  let sending = false;

  const send = (level: LogLevel, args: readonly unknown[]): void => {
    if (sending) return;
    sending = true;
    try {
      // Formatting or redaction that throws drops the record, silently.
      const message = redactLogText(args.map(formatLogValue).join(' '));
      // A failing host (shutting down, say) must not cause console output that comes back here.
      logs.write(level, message).catch(() => undefined);
    } catch {
      // Dropped.
    } finally {
      sending = false;
    }
  };

  const target = environment.console;
  for (const [method, level] of CONSOLE_LEVELS) {
    const original = target[method].bind(target);
    target[method] = (...args: unknown[]): void => {
      original(...args);
      send(level, args);
    };
  }

  environment.addWindowListener('error', (event) => {
    const error = event as ErrorEvent;
    send('error', ['[uncaught]', error.error ?? error.message]);
  });
  environment.addWindowListener('unhandledrejection', (event) => {
    send('error', ['[unhandledrejection]', (event as PromiseRejectionEvent).reason]);
  });
}
