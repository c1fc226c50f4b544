// Redaction of texts that leave the page for the host's log: tokens, secrets and e-mail addresses
// are replaced by fixed markers before anything is written, and the text is then cut.

/** The most code points one redacted text keeps. */
export const MAX_LOG_CHARS = 4000;

const JWT_PATTERN = /\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*/g;
const BEARER_PATTERN = /\b(Bearer)\s+[^\s"',;]+/gi;
const SECRET_QUERY_PATTERN =
  /([?&#])(code|state|code_verifier|access_token|id_token|refresh_token|token|password|join_request)=[^&\s"'#]*/gi;
const SECRET_JSON_FIELD_PATTERN =
  /("(?:accessToken|idToken|refreshToken|participantToken|password|AccessToken|IdToken|RefreshToken|PASSWORD)"\s*:\s*)"[^"]*"/g;
const EMAIL_PATTERN = /[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}/g;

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
  const redacted = text
    .replace(JWT_PATTERN, '[token]')
    .replace(BEARER_PATTERN, (_match, word: string) => `${word} [token]`)
    .replace(SECRET_QUERY_PATTERN, (_match, separator: string, name: string) => `${separator}${name}=[redacted]`)
    .replace(SECRET_JSON_FIELD_PATTERN, (_match, field: string) => `${field}"[redacted]"`)
    .replace(EMAIL_PATTERN, '[email]');
  return truncateLogText(redacted);
}

/** Every line redacted and cut on its own; lines joined with CR LF. */
export function redactSnapshot(text: string): string {
  return text.split(/\r?\n/).map(redactLogText).join('\r\n');
}
