// One HTTP request under a time limit that covers the headers and the whole body: a server that
// accepts the connection and never answers (or stops half-way through the body) must not hold a
// caller for ever. Running out rejects with RequestTimedOut, which callers count as a network failure.

/** What one request brought back, its body already read. */
export interface TimedReply {
  status: number;
  headers: Headers;
  body: string;
}

class RequestTimedOut extends Error {
  constructor(ms: number) {
    super(`${ms} ms 以内に応答がありません`);
    this.name = 'RequestTimedOut';
  }
}

/**
 * Sends the request and reads the body as text, all within `timeoutMs`. Rejects with the platform's
 * error when the request fails, or with RequestTimedOut when the limit runs out first. A body cut
 * short by the network (not by the limit) reads as no body. A signal in `init` aborts it too, and
 * the rejection is then the signal's reason.
 */
export async function sendTimedRequest(
  url: string | URL,
  init: RequestInit,
  timeoutMs: number,
  fetchImpl: typeof fetch = (...args) => fetch(...args),
): Promise<TimedReply> {
  const given = init.signal ?? undefined;
  given?.throwIfAborted();
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(new RequestTimedOut(timeoutMs)), timeoutMs);
  const passOn = () => controller.abort(given?.reason);
  given?.addEventListener('abort', passOn, { once: true });
  try {
    const response = await fetchImpl(url, { ...init, signal: controller.signal });
    let body = '';
    try {
      body = await response.text();
    } catch (error) {
      if (controller.signal.aborted) throw error;
    }
    return { status: response.status, headers: response.headers, body };
  } catch (error) {
    throw controller.signal.aborted ? controller.signal.reason : error;
  } finally {
    clearTimeout(timer);
    given?.removeEventListener('abort', passOn);
  }
}
