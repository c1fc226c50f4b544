/** Every way a conversation start can fail; the view picks its text by this kind. */
export const SESSION_FAILURES = [
  'notConfigured',
  'unreachable',
  'unauthorized',
  'userNotFound',
  'planRequired',
  'planInactive',
  'quotaExceeded',
  'forbidden',
  'accountWithdrawn',
  'sessionEnded',
  'clientTooOld',
  'rateLimited',
  'unavailable',
  'internal',
  'clientBug',
] as const;

export type SessionFailure = (typeof SESSION_FAILURES)[number];

export interface SessionErrorDetails {
  status?: number | null;
  code?: string | null;
  requestId?: string | null;
}

/** A failed conversation start. The message is for developers; the view shows a text chosen by `failure`. */
export class OstrelSessionError extends Error {
  override readonly name = 'OstrelSessionError';
  readonly failure: SessionFailure;
  readonly status: number | null;
  readonly code: string | null;
  readonly requestId: string | null;

  constructor(failure: SessionFailure, message: string, details: SessionErrorDetails = {}) {
    super(message);
    this.failure = failure;
    this.status = details.status ?? null;
    this.code = details.code ?? null;
    this.requestId = details.requestId ?? null;
  }
}

export const NOT_CONFIGURED_MESSAGE = 'ルームサーバーの接続先が設定されていないか、https ではありません';
export const NO_ACCESS_TOKEN_MESSAGE = 'アクセストークンを取得できません';

export function isSessionError(value: unknown): value is OstrelSessionError {
  return value instanceof OstrelSessionError;
}
