import type { TextKey } from '../shell/texts';

/** How a sign-in failure is shown; "unreachable" is the one transient kind. */
export type AuthErrorKind = 'invalidInput' | 'notConfigured' | 'unreachable' | 'rejected';

/** Every sign-in failure of the page. The message is a developer text; users see `textKey` or a text chosen by kind. */
export class OstrelAuthError extends Error {
  readonly kind: AuthErrorKind;
  readonly textKey: TextKey | null;

  constructor(kind: AuthErrorKind, message: string, textKey: TextKey | null = null) {
    super(message);
    this.name = 'OstrelAuthError';
    this.kind = kind;
    this.textKey = textKey;
  }
}

/** Transient unless it is an auth error of a kind other than "unreachable": unforeseen faults may pass. */
export function isTransientAuthFailure(error: unknown): boolean {
  return !(error instanceof OstrelAuthError) || error.kind === 'unreachable';
}
