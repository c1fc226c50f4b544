const LOOPBACK_HOSTS = new Set(['localhost', '127.0.0.1']);

/** A server base address the page may talk to: https, or plain http to this machine only. */
export function parseServerUrl(text: string): URL | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    return null;
  }
  if (url.protocol === 'https:') return url;
  if (url.protocol === 'http:' && LOOPBACK_HOSTS.has(url.hostname)) return url;
  return null;
}
