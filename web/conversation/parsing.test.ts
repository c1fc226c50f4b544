import { describe, expect, it } from 'vitest';
import { parseServerUrl } from './server-url';
import { parseSessionEvent } from './session-event';

describe('parseServerUrl', () => {
  it.each<[string, string | null]>([
    ['  https://api.example.com/base  ', 'https://api.example.com/base'],
    ['http://localhost', 'http://localhost/'],
    ['http://localhost:8787', 'http://localhost:8787/'],
    ['http://127.0.0.1:9000/x', 'http://127.0.0.1:9000/x'],
    ['http://192.168.1.10', null],
    ['http://localhost.example.com', null],
    ['http://127.0.0.2', null],
    ['ws://localhost', null],
    ['ftp://example.com', null],
    ['', null],
    ['   ', null],
    ['api.example.com', null],
    ['/v1', null],
  ])('%j -> %j', (text, expected) => {
    expect(parseServerUrl(text)?.href ?? null).toBe(expected);
  });
});

describe('parseSessionEvent', () => {
  const bytes = (text: string) => new TextEncoder().encode(text);

  it.each<[string, unknown]>([
    ['{"type":"session_end","reason":"IDLE","extra":1}', { type: 'session_end', reason: 'IDLE' }],
    ['{"type":"session_end","reason":"SHUTDOWN"}', { type: 'session_end', reason: 'SHUTDOWN' }],
    ['{"type":"session_end","reason":"ERROR"}', { type: 'session_end', reason: 'ERROR' }],
    ['{"type":"session_end","reason":"idle"}', null],
    ['{"type":"session_end"}', null],
    ['{"type":"session_error","code":"QUOTA_EXCEEDED","message":"out"}', { type: 'session_error', code: 'QUOTA_EXCEEDED', message: 'out' }],
    ['{"type":"session_error","code":"X"}', { type: 'session_error', code: 'X', message: '' }],
    ['{"type":"session_error","code":"X","message":5}', { type: 'session_error', code: 'X', message: '' }],
    ['{"type":"session_error","code":1}', null],
    ['{"type":"quota_warning","remaining":12.5}', { type: 'quota_warning', remaining: 12.5 }],
    ['{"type":"quota_warning","remaining":"12"}', null],
    ['{"type":"quota_warning","remaining":1e999}', null],
    ['{"type":"hello"}', null],
    ['[{"type":"session_end","reason":"IDLE"}]', null],
    ['null', null],
    ['"session_end"', null],
    ['{"type":"session_end",', null],
  ])('%s', (text, expected) => {
    expect(parseSessionEvent(bytes(text))).toEqual(expected);
  });

  it('reads malformed UTF-8 as replacement characters instead of failing', () => {
    const head = bytes('{"type":"session_error","code":"');
    const tail = bytes('"}');
    const payload = new Uint8Array([...head, 0xff, ...tail]);
    expect(parseSessionEvent(payload)).toEqual({ type: 'session_error', code: '\ufffd', message: '' });
  });
});
