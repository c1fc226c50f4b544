import { afterEach, describe, expect, it, vi } from 'vitest';
import type { TextRef } from '../shell/texts';
import { createMicController } from './mic-controller';
import { settle } from '../shell/testing/deferred';

function setup(accepted = false) {
  const view = {
    text: 'conversation.mic.turnOn',
    disabled: false,
    notice: false,
    toggle: () => {},
    accept: () => {},
    decline: () => {},
    setMicButtonText(text: TextRef) {
      view.text = text.key;
    },
    setMicButtonDisabled(disabled: boolean) {
      view.disabled = disabled;
    },
    setMicNoticeVisible(visible: boolean) {
      view.notice = visible;
    },
    setOnMicToggle(handler: () => void) {
      view.toggle = handler;
    },
    setOnMicNoticeAccept(handler: () => void) {
      view.accept = handler;
    },
    setOnMicNoticeDecline(handler: () => void) {
      view.decline = handler;
    },
  };
  const room = {
    enabled: false,
    failure: null as Error | null,
    switches: [] as boolean[],
    getIsMicrophoneEnabled: () => room.enabled,
    async setMicrophoneEnabled(flag: boolean) {
      room.switches.push(flag);
      if (room.failure) throw room.failure;
      room.enabled = flag;
    },
  };
  const save = vi.fn();
  const mic = createMicController(view, room, { accepted, save });
  return { view, room, save, mic };
}

afterEach(() => vi.restoreAllMocks());

describe('createMicController', () => {
  it('enables the button only in session', () => {
    const t = setup();
    expect(t.view.disabled).toBe(true);
    t.mic.setInSession(true);
    expect(t.view.disabled).toBe(false);
    t.mic.setInSession(false);
    expect(t.view.disabled).toBe(true);
    t.view.toggle();
    expect(t.room.switches).toEqual([]);
  });

  it('shows the notice first, and accepting turns the microphone on and stores once', async () => {
    const t = setup();
    t.mic.setInSession(true);
    t.view.toggle();
    expect(t.view.notice).toBe(true);
    expect(t.room.switches).toEqual([]);
    t.view.accept();
    await settle();
    expect(t.view.notice).toBe(false);
    expect(t.save).toHaveBeenCalledTimes(1);
    expect(t.room.enabled).toBe(true);
    expect(t.view.text).toBe('conversation.mic.turnOff');
    expect(t.view.disabled).toBe(false);
    t.view.toggle();
    await settle();
    expect(t.room.enabled).toBe(false);
    expect(t.view.text).toBe('conversation.mic.turnOn');
    expect(t.save).toHaveBeenCalledTimes(1);
  });

  it('declining changes nothing and the next press asks again', () => {
    const t = setup();
    t.mic.setInSession(true);
    t.view.toggle();
    t.view.decline();
    expect(t.view.notice).toBe(false);
    expect(t.save).not.toHaveBeenCalled();
    t.view.toggle();
    expect(t.view.notice).toBe(true);
    expect(t.room.switches).toEqual([]);
  });

  it('accepting out of session turns the microphone on when the next session begins', async () => {
    const t = setup();
    t.mic.setInSession(true);
    t.view.toggle();
    t.mic.setInSession(false);
    t.view.accept();
    await settle();
    expect(t.room.switches).toEqual([]);
    t.mic.setInSession(true);
    await settle();
    expect(t.room.switches).toEqual([true]);
  });

  it('turns a wanted microphone on again in every new session and after a reconnection', async () => {
    const t = setup(true);
    t.mic.setInSession(true);
    t.view.toggle();
    await settle();
    t.mic.setInSession(false); // the room was left, which ended the publication
    t.room.enabled = false;
    t.mic.setInSession(true);
    await settle();
    expect(t.room.switches).toEqual([true, true]);
    t.view.toggle(); // the user turns it off: the next session leaves it off
    await settle();
    t.mic.setInSession(false);
    t.mic.setInSession(true);
    await settle();
    expect(t.room.switches).toEqual([true, true, false]);
  });

  it('shows a failed switch on the button and lets the user try again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const t = setup(true);
    t.mic.setInSession(true);
    t.room.failure = new Error('NotAllowedError');
    t.view.toggle();
    await settle();
    expect(t.view.text).toBe('conversation.mic.error');
    expect(t.view.disabled).toBe(false);
    expect(console.error).toHaveBeenCalledWith(t.room.failure);
    t.room.failure = null;
    t.view.toggle();
    await settle();
    expect(t.view.text).toBe('conversation.mic.turnOff');
  });
});
