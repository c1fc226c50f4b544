// What the view shows for each way a conversation start can fail and a conversation can end, and
// how a start gets (and once renews) its access token.
import { PLAN_LINK, type SiteLinkKey } from '../shell/site-links';
import { textRef, withDetail, type TextKey, type TextRef } from '../shell/texts';
import type { ConversationEnd } from './lifecycle';
import { NO_ACCESS_TOKEN_MESSAGE, OstrelSessionError, isSessionError, type SessionFailure } from './session-error';

export interface FailureRow {
  key: TextKey;
  /** The error becomes the text's detail (debug UI only) and is logged. */
  withDetail?: boolean;
  noRestart?: boolean;
  /** Leave for the sign-in form and show the text there. */
  backToLogin?: boolean;
  link?: SiteLinkKey;
}

const FAILURE_TABLE: Readonly<Record<SessionFailure, FailureRow>> = {
  notConfigured: { key: 'conversation.status.notConfigured', withDetail: true, noRestart: true },
  unreachable: { key: 'conversation.status.connectFailed', withDetail: true },
  unauthorized: { key: 'auth.error.signInAgain', backToLogin: true },
  userNotFound: { key: 'auth.error.userNotFound', backToLogin: true },
  planRequired: { key: 'conversation.status.planRequired', link: PLAN_LINK },
  planInactive: { key: 'conversation.status.planInactive', link: PLAN_LINK },
  quotaExceeded: { key: 'conversation.status.creditExhausted', link: PLAN_LINK },
  forbidden: { key: 'conversation.status.forbidden' },
  accountWithdrawn: { key: 'conversation.status.accountWithdrawn', link: 'account' },
  sessionEnded: { key: 'conversation.status.sessionEnded' },
  clientTooOld: { key: 'conversation.status.updateRequired', noRestart: true, link: 'download' },
  rateLimited: { key: 'conversation.status.serverBusy' },
  unavailable: { key: 'conversation.status.serverBusy' },
  internal: { key: 'conversation.status.failed', withDetail: true },
  clientBug: { key: 'conversation.status.failed', withDetail: true },
};

/** The part of the view the outcomes write. */
export interface StatusView {
  setConversationStatus(status: TextRef | null, link?: SiteLinkKey | null, restart?: boolean): void;
}

export type BackToForm = (text: TextRef | null) => void;

/** What a start needs of the sign-in session. */
export interface AccessTokenSource {
  getValidAccessToken(): Promise<string | null>;
  refreshAccessToken(): Promise<string | null>;
}

export interface RoomJoiner {
  connect(accessToken: string, idempotencyKey: string, signal?: AbortSignal): Promise<void>;
}

function logFailure(failure: unknown): void {
  console.error('[conversation] 会話を始められませんでした', failure);
}

/**
 * Joins the room with a valid access token; a token the backend refuses is renewed once and the
 * join repeated under the same idempotency key.
 */
export async function connectWithToken(
  auth: AccessTokenSource,
  room: RoomJoiner,
  idempotencyKey: string,
  signal?: AbortSignal,
): Promise<void> {
  const token = await auth.getValidAccessToken();
  if (token === null) throw new OstrelSessionError('unauthorized', NO_ACCESS_TOKEN_MESSAGE);
  try {
    await room.connect(token, idempotencyKey, signal);
  } catch (error) {
    if (!isSessionError(error) || error.failure !== 'unauthorized') throw error;
    const renewed = await auth.refreshAccessToken();
    if (renewed === null) throw error;
    await room.connect(renewed, idempotencyKey, signal);
  }
}

export function showStartFailure(
  view: StatusView,
  failure: unknown,
  backToForm: BackToForm,
  requireUpdate: () => Promise<void>,
): void {
  if (!isSessionError(failure)) {
    view.setConversationStatus(withDetail(textRef('conversation.status.connectFailed'), failure), null, true);
    return;
  }
  const row = FAILURE_TABLE[failure.failure];
  if (failure.failure === 'clientTooOld') {
    requireUpdate().catch((error: unknown) => console.error('[conversation] 更新を確かめられませんでした', error));
  }
  const restart = row.noRestart !== true;
  if (row.backToLogin === true) {
    logFailure(failure);
    backToForm(textRef(row.key));
  } else if (row.withDetail === true) {
    view.setConversationStatus(withDetail(textRef(row.key), failure), null, restart);
  } else {
    logFailure(failure);
    view.setConversationStatus(textRef(row.key), row.link ?? null, restart);
  }
}

export function showConversationEnd(
  view: StatusView,
  end: ConversationEnd,
  showFailure: (failure: unknown) => void,
  backToForm: BackToForm,
): void {
  switch (end.reason) {
    case 'idle':
      view.setConversationStatus(textRef('conversation.status.standby'));
      return;
    case 'agentError':
      view.setConversationStatus(textRef('conversation.status.agentLost'), null, true);
      return;
    case 'agentNoShow':
      view.setConversationStatus(textRef('conversation.status.agentNoShow'), null, true);
      return;
    case 'roomDeleted':
      view.setConversationStatus(textRef('conversation.status.otherDevice'), null, true);
      return;
    case 'disconnected':
      view.setConversationStatus(textRef('conversation.status.disconnected'), null, true);
      return;
    case 'quotaExceeded':
      view.setConversationStatus(textRef('conversation.status.creditExhausted'), PLAN_LINK, true);
      return;
    case 'userNotFound':
      backToForm(textRef('auth.error.userNotFound'));
      return;
    case 'startFailed':
      showFailure(end.error);
      return;
  }
}
