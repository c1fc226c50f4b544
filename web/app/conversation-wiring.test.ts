// The conversation as the bootstrap wires it: real controllers, lifecycle and room client over a
// fake room, with sign-in over an accepting identity service.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { bootstrap } from './bootstrap';
import { conversationFactories } from '../conversation/factories';
import { settle } from '../shell/testing/deferred';
import { FakeRoom } from '../conversation/testing/fake-room';
import { MemoryPreferences, signInOverrides } from './testing/page-fakes';

const grant = { sessionId: 's', serverUrl: 'wss://room.test', participantToken: 'pt', creditBalance: null };

async function startPage(preferences = new MemoryPreferences()) {
  document.body.innerHTML = '<div id="app"></div>';
  const room = new FakeRoom();
  const requestSession = vi.fn().mockResolvedValue(grant);
  const page = await bootstrap({
    ...conversationFactories({ room: () => room, apiBase: 'https://api.test', requestSession }),
    ...signInOverrides(preferences),
  });
  const store = page.view.getStore();
  const status = () => store.getState().conversationStatus?.key ?? null;
  const signIn = async () => {
    store.handlers.onLogin?.('user@example.com', 'secret');
    await settle();
  };
  return { page, room, store, status, signIn, requestSession, preferences };
}

afterEach(() => vi.restoreAllMocks());

describe('conversation in the page', () => {
  it('signs in, waits for the agent, and asks before the first microphone use only', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    vi.spyOn(console, 'info').mockImplementation(() => {});
    const first = await startPage();
    await first.signIn();
    expect(first.store.getState().screen).toBe('conversation');
    expect(first.status()).toBe('conversation.status.preparing');
    expect(first.requestSession).toHaveBeenCalledWith(new URL('https://api.test'), 'access-1', {
      idempotencyKey: expect.stringMatching(/^[0-9a-f-]{36}$/),
      clientVersion: 'dev',
      signal: expect.any(AbortSignal),
    });
    expect(first.store.getState().micButtonDisabled).toBe(true);

    first.room.joinAgent();
    expect(first.status()).toBe('conversation.status.ready');
    expect(first.store.getState().micButtonDisabled).toBe(false);

    first.store.handlers.onMicToggle?.();
    expect(first.store.getState().micNotice).toBe(true);
    first.store.handlers.onMicNoticeAccept?.();
    await settle();
    expect(first.room.localParticipant.isMicrophoneEnabled).toBe(true);
    expect(first.store.getState().micButtonText.key).toBe('conversation.mic.turnOff');
    expect(first.preferences.micNotice).toEqual({ version: '2026-11-15', acceptedAt: expect.stringMatching(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/) });

    // The next start of the page finds the acceptance and asks no more.
    const second = await startPage(first.preferences);
    await second.signIn();
    second.room.joinAgent();
    second.store.handlers.onMicToggle?.();
    await settle();
    expect(second.store.getState().micNotice).toBe(false);
    expect(second.room.localParticipant.isMicrophoneEnabled).toBe(true);

    // An acceptance of another notice version counts for nothing.
    const stale = new MemoryPreferences();
    stale.micNotice = { version: '2025-01-01', acceptedAt: '2025-01-01T00:00:00.000Z' };
    const third = await startPage(stale);
    await third.signIn();
    third.room.joinAgent();
    third.store.handlers.onMicToggle?.();
    expect(third.store.getState().micNotice).toBe(true);
    expect(third.room.localParticipant.isMicrophoneEnabled).toBe(false);
  });

  it('an agent that ends the conversation idles it; a click on empty space starts the next', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    vi.spyOn(console, 'info').mockImplementation(() => {});
    const t = await startPage();
    await t.signIn();
    t.room.joinAgent('agent-7');
    t.room.join('guest');
    t.room.send({ type: 'session_end', reason: 'IDLE' }, 'guest');
    expect(t.status()).toBe('conversation.status.ready');

    t.room.send({ type: 'session_end', reason: 'IDLE' }, 'agent-7');
    expect(t.status()).toBe('conversation.status.standby');
    expect(t.store.getState().conversationRestart).toBe(false);
    expect(t.room.connected).toBe(false);

    document.querySelector<HTMLButtonElement>('#ssOpen')?.click();
    expect(t.page.lifecycle.getPhase().kind).toBe('ended');
    t.page.view.getStage().click();
    expect(t.status()).toBe('conversation.status.preparing');
    await settle();
    expect(t.requestSession).toHaveBeenCalledTimes(2);
  });

  it('a refused start shows its text and link; the restart button tries again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const t = await startPage();
    const { OstrelSessionError } = await import('../conversation/session-error');
    t.requestSession.mockRejectedValueOnce(new OstrelSessionError('planRequired', 'x', { status: 402 }));
    await t.signIn();
    expect(t.store.getState()).toMatchObject({ conversationLink: 'planSignup', conversationRestart: true });
    expect(t.status()).toBe('conversation.status.planRequired');
    t.store.handlers.onConversationRestart?.();
    await settle();
    t.room.joinAgent();
    expect(t.status()).toBe('conversation.status.ready');
    expect(t.store.getState().conversationLink).toBeNull();
  });
});
