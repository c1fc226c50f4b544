/** Agent messages arrive on this data topic. */
export const SESSION_EVENTS_TOPIC = 'ostrel.events';

const SESSION_END_REASONS = ['IDLE', 'SHUTDOWN', 'ERROR'] as const;
export type SessionEndReason = (typeof SESSION_END_REASONS)[number];

export type SessionEvent =
  | { type: 'session_end'; reason: SessionEndReason }
  | { type: 'session_error'; code: string; message: string }
  | { type: 'quota_warning'; remaining: number };

const decoder = new TextDecoder('utf-8');

function isEndReason(value: unknown): value is SessionEndReason {
  return (SESSION_END_REASONS as readonly unknown[]).includes(value);
}

/** An agent message, or null when it is not one we can read. */
export function parseSessionEvent(bytes: Uint8Array): SessionEvent | null {
  let value: unknown;
  try {
    value = JSON.parse(decoder.decode(bytes));
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const message = value as Record<string, unknown>;
  switch (message['type']) {
    case 'session_end': {
      const reason = message['reason'];
      return isEndReason(reason) ? { type: 'session_end', reason } : null;
    }
    case 'session_error': {
      const code = message['code'];
      if (typeof code !== 'string') return null;
      const text = message['message'];
      return { type: 'session_error', code, message: typeof text === 'string' ? text : '' };
    }
    case 'quota_warning': {
      const remaining = message['remaining'];
      return typeof remaining === 'number' && Number.isFinite(remaining) ? { type: 'quota_warning', remaining } : null;
    }
    default:
      return null;
  }
}
