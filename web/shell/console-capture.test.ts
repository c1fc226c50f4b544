import { describe, expect, it, vi } from 'vitest';

import { formatLogValue, installConsoleCapture, type CaptureEnvironment, type LogWriter } from './console-capture';
import type { LogLevel } from './contracts/commands';

type Listener = (event: Event) => void;

function setUp(write: LogWriter['write'] = () => Promise.resolve()) {
  const shown = { log: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn(), debug: vi.fn() };
  const fakeConsole = { ...shown };
  const listeners = new Map<string, Listener>();
  const sent: [LogLevel, string][] = [];
  const logs: LogWriter = {
    write: vi.fn((level: LogLevel, message: string) => {
      sent.push([level, message]);
      return write(level, message);
    }),
  };
  const environment: CaptureEnvironment = {
    console: fakeConsole,
    addWindowListener: (type, listener) => listeners.set(type, listener),
  };
  installConsoleCapture(logs, environment);
  return { console: fakeConsole, shown, listeners, sent, logs };
}

describe('console capture', () => {
  it('shows every call unchanged and sends the captured methods at their levels', () => {
    const { console, shown, sent } = setUp();
    const object = { a: 1, b: [true, null] };
    console.log('plain', 2);
    console.info('text', object);
    console.warn('careful');
    console.error('broken');
    console.debug('not captured');
    expect(shown.info).toHaveBeenCalledWith('text', object);
    expect(shown.debug).toHaveBeenCalledWith('not captured');
    expect(sent).toEqual([
      ['info', 'plain 2'],
      ['info', 'text {"a":1,"b":[true,null]}'],
      ['warn', 'careful'],
      ['error', 'broken'],
    ]);
  });

  it('redacts and cuts what it sends', () => {
    const { console, sent } = setUp();
    console.error('[session]', { refreshToken: 'r-123', user: 'a@b.io' }, 'Bearer abc', `${'x'.repeat(4000)}y`);
    const [level, message] = sent[0] ?? [];
    expect(level).toBe('error');
    expect(message?.startsWith('[session] {"refreshToken":"[redacted]","user":"[email]"} Bearer [token] xxx')).toBe(true);
    expect(message?.endsWith('x…')).toBe(true);
    expect([...(message ?? '')]).toHaveLength(4001);
  });

  it('sends uncaught errors and unhandled rejections', () => {
    const { listeners, sent } = setUp();
    const error = new TypeError('bad value');
    listeners.get('error')?.({ error, message: 'Uncaught TypeError: bad value' } as unknown as Event);
    listeners.get('error')?.({ error: null, message: 'Script error.' } as unknown as Event);
    listeners.get('unhandledrejection')?.({ reason: 'offline' } as unknown as Event);
    expect(sent).toEqual([
      ['error', `[uncaught] ${error.stack}`],
      ['error', '[uncaught] Script error.'],
      ['error', '[unhandledrejection] offline'],
    ]);
  });

  it('drops a record whose argument cannot be turned into text, but still shows it', () => {
    const { console, shown, sent } = setUp();
    const hostile = {
      toJSON() {
        throw new Error('no JSON');
      },
      toString() {
        throw new Error('no text');
      },
    };
    console.warn('value', hostile);
    expect(shown.warn).toHaveBeenCalledWith('value', hostile);
    expect(sent).toEqual([]);
  });

  it('never turns a failing host into more console output', async () => {
    const { console, shown, logs } = setUp(() => Promise.reject(new Error('host is shutting down')));
    console.error('last words');
    await Promise.resolve();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(logs.write).toHaveBeenCalledTimes(1);
    expect(shown.error).toHaveBeenCalledTimes(1);
  });

  it('does not capture console calls made while handing a record over', () => {
    let capture: ReturnType<typeof setUp> | null = null;
    capture = setUp(() => {
      capture?.console.log('from inside write');
      return Promise.resolve();
    });
    capture.console.info('outer');
    expect(capture.shown.log).toHaveBeenCalledWith('from inside write');
    expect(capture.sent).toEqual([['info', 'outer']]);
  });
});

describe('formatLogValue', () => {
  const withStack = (error: Error, stack: string | undefined): Error => {
    Object.defineProperty(error, 'stack', { value: stack });
    return error;
  };
  const cyclic: Record<string, unknown> = {};
  cyclic.self = cyclic;

  it.each<[string, unknown, string]>([
    ['a text', 'as is', 'as is'],
    ['an error whose stack holds its message', withStack(new Error('boom'), 'Error: boom\n    at f (a.js:1)'), 'Error: boom\n    at f (a.js:1)'],
    ['an error without a stack', withStack(new RangeError('far'), undefined), 'RangeError: far'],
    ['an error whose stack lacks its message', withStack(new Error('boom'), '    at f (a.js:1)'), 'Error: boom\n    at f (a.js:1)'],
    ['undefined', undefined, 'undefined'],
    ['null', null, 'null'],
    ['a number', 4.5, '4.5'],
    ['a symbol', Symbol('s'), 'Symbol(s)'],
    ['an array', [1, 'a'], '[1,"a"]'],
    ['a cycle', cyclic, '[object Object]'],
    ['a big integer inside an object', { n: 1n }, '[object Object]'],
  ])('formats %s', (_name, value, expected) => {
    expect(formatLogValue(value)).toBe(expected);
  });
});
