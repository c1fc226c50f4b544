import { describe, expect, it } from 'vitest';
import { displayNameFromIdToken, normalizeEmail } from './tokens';

const b64url = (text: string) =>
  btoa(String.fromCharCode(...new TextEncoder().encode(text)))
    .replace(/\+/g, '-')
    .replace(/\//g, '_')
    .replace(/=+$/, '');

describe('token helpers', () => {
  it.each([
    [undefined, ''],
    ['onlyonepart', ''],
    [`h.${b64url('{"name":"Zoë ?>","email":"z@x.y"}')}.s`, 'Zoë ?>'],
    [`h.${b64url('{"email":"z@x.y"}')}.s`, 'z@x.y'],
    [`h.${b64url('{"sub":"1"}')}.s`, ''],
    [`h.${b64url('not json')}.s`, ''],
    ['h.%%%.s', ''],
  ])('display name of %s is %j', (token, expected) => {
    expect(displayNameFromIdToken(token)).toBe(expected);
  });

  it('normalises e-mail by trimming and Unicode lower-casing', () => {
    expect(normalizeEmail(' \u00a0ÄBC@Example.COM\n')).toBe('äbc@example.com');
  });
});
