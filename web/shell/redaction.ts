// Redaction of texts that leave the page for the host's log: tokens, secrets and e-mail addresses
// are replaced by fixed markers before anything is written, and the text is then cut.
//
// It runs inside every console call, on texts of any length, so each rule is linear in the text's
// length. The three expressions below are linear as they stand: no two of their repetitions can
// take the same characters, so a failed start gives back only what it read. The token and e-mail
// rules backtrack quadratically as expressions in this engine (a long run of letters), so they are
// scanners that find exactly what these expressions would:
//   token:  \beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*
//   e-mail: [A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}

/** The most code points one redacted text keeps. */
const MAX_LOG_CHARS = 4000;

const BEARER_PATTERN = /\b(Bearer)\s+[^\s"',;]+/gi;
const SECRET_QUERY_PATTERN =
  /([?&#])(code|state|code_verifier|access_token|id_token|refresh_token|token|password|join_request)=[^&\s"'#]*/gi;
// The whole JSON string value, escaped quotes included.
const SECRET_JSON_FIELD_PATTERN =
  /("(?:accessToken|idToken|refreshToken|participantToken|password|AccessToken|IdToken|RefreshToken|PASSWORD)"\s*:\s*)"[^"\\]*(?:\\[\s\S][^"\\]*)*"/g;

const isLetter = (c: number): boolean => (c >= 0x41 && c <= 0x5a) || (c >= 0x61 && c <= 0x7a);
const isDigit = (c: number): boolean => c >= 0x30 && c <= 0x39;
/** \w: letters, digits and "_". */
const isWordChar = (c: number): boolean => isLetter(c) || isDigit(c) || c === 0x5f;
/** A token part: letters, digits, "_" and "-". */
const isTokenChar = (c: number): boolean => isWordChar(c) || c === 0x2d;
/** An address's domain: letters, digits, "." and "-". */
const isDomainChar = (c: number): boolean => isLetter(c) || isDigit(c) || c === 0x2e || c === 0x2d;
/** An address's local part: the domain's characters and "_", "%", "+". */
const isLocalChar = (c: number): boolean => isDomainChar(c) || c === 0x5f || c === 0x25 || c === 0x2b;

const DOT = 0x2e;
const AT = 0x40;

/** The index of the first character from `from` on that is not of the class (or the text's end). */
function skip(text: string, from: number, inClass: (c: number) => boolean): number {
  let i = from;
  while (i < text.length && inClass(text.charCodeAt(i))) i++;
  return i;
}

type Match = readonly [start: number, end: number];
/** Finds the leftmost match at or after `from`, or null. */
type Scanner = (text: string, from: number) => Match | null;

/**
 * Three dot-separated token parts after "eyJ" at a word boundary. A part runs to the end of its
 * run of token characters, so every start inside one run meets the same end: a start that fails
 * lets the scan go on past that end, and no character is read more than twice.
 */
const findToken: Scanner = (text, from) => {
  let i = from;
  for (;;) {
    i = text.indexOf('eyJ', i);
    if (i === -1) return null;
    if (i > 0 && isWordChar(text.charCodeAt(i - 1))) {
      i += 1;
      continue;
    }
    const first = skip(text, i + 3, isTokenChar);
    if (first === i + 3 || text.charCodeAt(first) !== DOT) {
      i = first;
      continue;
    }
    const second = skip(text, first + 1, isTokenChar);
    if (second === first + 1 || text.charCodeAt(second) !== DOT) {
      i = first + 1;
      continue;
    }
    return [i, skip(text, second + 1, isTokenChar)];
  }
};

/**
 * A local part, "@", a domain and a top-level part of at least two letters. The local part runs
 * to the end of its run, so only that run's first character can start an address; the domain is
 * the longest one that still leaves "." and two letters. Each character is read at most once as
 * a local part and twice as a domain.
 */
const findEmail: Scanner = (text, from) => {
  let p = from;
  while (p < text.length) {
    if (!isLocalChar(text.charCodeAt(p))) {
      p += 1;
      continue;
    }
    const start = p;
    const at = skip(text, start, isLocalChar);
    if (text.charCodeAt(at) !== AT) {
      p = at;
      continue;
    }
    const domainEnd = skip(text, at + 1, isDomainChar);
    let dot = domainEnd - 3;
    while (
      dot >= at + 2 &&
      !(text.charCodeAt(dot) === DOT && isLetter(text.charCodeAt(dot + 1)) && isLetter(text.charCodeAt(dot + 2)))
    ) {
      dot -= 1;
    }
    if (dot < at + 2) {
      p = at + 1;
      continue;
    }
    return [start, skip(text, dot + 3, isLetter)];
  }
  return null;
};

/** Every match, left to right and not overlapping, replaced by the marker. */
function replaceMatches(text: string, find: Scanner, marker: string): string {
  let out = '';
  let copied = 0;
  for (let match = find(text, 0); match !== null; match = find(text, match[1])) {
    out += text.slice(copied, match[0]) + marker;
    copied = match[1];
  }
  return copied === 0 ? text : out + text.slice(copied);
}

/** The text itself when it has at most MAX_LOG_CHARS code points, else that many and "…". */
export function truncateLogText(text: string): string {
  // Cheap exit: a string of at most MAX_LOG_CHARS UTF-16 units has at most that many code points.
  if (text.length <= MAX_LOG_CHARS) return text;
  let count = 0;
  let index = 0;
  while (index < text.length) {
    if (count === MAX_LOG_CHARS) return `${text.slice(0, index)}…`;
    const unit = text.charCodeAt(index);
    const pair = unit >= 0xd800 && unit <= 0xdbff && index + 1 < text.length;
    const next = text.charCodeAt(index + 1);
    index += pair && next >= 0xdc00 && next <= 0xdfff ? 2 : 1;
    count++;
  }
  return text;
}

/** The text after the five rules, in order, then cut. */
export function redactLogText(text: string): string {
  const redacted = replaceMatches(text, findToken, '[token]')
    .replace(BEARER_PATTERN, (_match, word: string) => `${word} [token]`)
    .replace(SECRET_QUERY_PATTERN, (_match, separator: string, name: string) => `${separator}${name}=[redacted]`)
    .replace(SECRET_JSON_FIELD_PATTERN, (_match, field: string) => `${field}"[redacted]"`);
  return truncateLogText(replaceMatches(redacted, findEmail, '[email]'));
}

/** Every line redacted and cut on its own; lines joined with CR LF. */
export function redactSnapshot(text: string): string {
  return text.split(/\r?\n/).map(redactLogText).join('\r\n');
}
