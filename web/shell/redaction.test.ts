import { describe, expect, it } from 'vitest';

import { redactLogText, redactSnapshot, truncateLogText } from './redaction';

describe('redaction', () => {
  it.each([
    ['a three-part token', 'id eyJhbGc.eyJzdWI.sig-_1 end', 'id [token] end'],
    ['token letters inside a word', 'keyJa.b.c', 'keyJa.b.c'],
    ['a bearer value, keeping the word as written', 'BEARER abc.def', 'BEARER [token]'],
    ['secret parameters after ?, & and #', '/cb?code=1&State=2#access_token=3&page=4', '/cb?code=[redacted]&State=[redacted]#access_token=[redacted]&page=4'],
    [
      'listed JSON fields only',
      '{"refreshToken": "r1", "RefreshToken":"r2", "refreshtoken":"r3"}',
      '{"refreshToken": "[redacted]", "RefreshToken":"[redacted]", "refreshtoken":"r3"}',
    ],
    ['e-mail addresses inside text', 'from a.b+c@mail.example.org.', 'from [email].'],
    ['two addresses with no space between', 'a@b.cc.d@e.ff', '[email][email]'],
    ['a password holding an escaped quote, whole', '{"password":"p\\"ass","x":1}', '{"password":"[redacted]","x":1}'],
    ['escaped backslash before the closing quote', '{"idToken":"a\\\\","b":"c"}', '{"idToken":"[redacted]","b":"c"}'],
  ])('replaces %s', (_name, input, expected) => {
    expect(redactLogText(input)).toBe(expected);
  });

  // Long runs that a backtracking matcher takes quadratic time over; each must come back as stated.
  it.each([
    ['a run of letters', 'a'.repeat(200_000), null],
    ['letters and dots ending in "@"', `${'a.'.repeat(100_000)}@`, null],
    ['"@" followed by letters and dots', `x@${'a.'.repeat(100_000)}`, null],
    ['"eyJ" and a run of letters', `eyJ${'a'.repeat(200_000)}`, null],
    ['"eyJ" after every hyphen', '-eyJa'.repeat(40_000), null],
    ['an address at the end of a long local part', `${'a'.repeat(200_000)}@mail.example.org`, '[email]'],
    ['an unclosed password value of escapes', `{"password":"${'\\a'.repeat(100_000)}`, null],
  ])('gives the expected text for %s', (_name, input, expected) => {
    expect(redactLogText(input)).toBe(truncateLogText(expected ?? input));
  });

  it('finds tokens and addresses exactly where the plain expressions would', () => {
    const token = /\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*/g;
    const email = /[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}/g;
    const alphabet = ['e', 'y', 'J', 'eyJ', 'a', 'b', 'Z', '1', '.', '-', '_', '%', '@', ' ', 'é'];
    let seed = 7;
    const random = (n: number) => {
      seed = (seed * 48_271) % 2_147_483_647;
      return seed % n;
    };
    for (let round = 0; round < 20_000; round++) {
      let text = '';
      for (let i = random(16); i > 0; i--) text += alphabet[random(alphabet.length)];
      // Only these two rules can touch such a text.
      expect(redactLogText(text), text).toBe(text.replace(token, '[token]').replace(email, '[email]'));
    }
  });

  it('redacts every secret parameter name in any case, and only those', () => {
    const names = ['code', 'state', 'code_verifier', 'access_token', 'id_token', 'refresh_token', 'token', 'password', 'join_request'];
    const query = names.map((name, i) => `${i % 2 === 0 ? name : name.toUpperCase()}=v${i}`).join('&');
    const expected = names.map((name, i) => `${i % 2 === 0 ? name : name.toUpperCase()}=[redacted]`).join('&');
    expect(redactLogText(`https://x.test/cb?${query}&codes=1&my_token=2`)).toBe(`https://x.test/cb?${expected}&codes=1&my_token=2`);
  });

  it('cuts after 4000 code points, counting a character outside the basic plane once', () => {
    const exact = '😀'.repeat(4000);
    expect(truncateLogText(exact)).toBe(exact);
    expect(truncateLogText(`${exact}x`)).toBe(`${exact}…`);
    expect(truncateLogText('a'.repeat(4001))).toBe(`${'a'.repeat(4000)}…`);
  });

  it('redacts before cutting, so a secret across the cut is still replaced', () => {
    const text = `${'a'.repeat(3990)} user@example.com`;
    expect(redactLogText(text)).toBe(`${'a'.repeat(3990)} [email]`);
  });

  it('redacts a snapshot line by line and joins the lines with CR LF', () => {
    expect(redactSnapshot(`one\r\ntwo x@y.io\nthree\r${'b'.repeat(4001)}`)).toBe(`one\r\ntwo [email]\r\nthree\r${'b'.repeat(3994)}…`);
  });
});
