import { describe, expect, it, vi } from 'vitest';

import { INITIAL_VIEW_STATE, ViewStore } from './view-state';
import { textRef } from './texts';

describe('ViewStore', () => {
  it('starts from the initial state with the debug flag it was given', () => {
    expect(new ViewStore(false).getState()).toEqual(INITIAL_VIEW_STATE);
    expect(new ViewStore(true).getState()).toEqual({ ...INITIAL_VIEW_STATE, debugUi: true });
  });

  it('merges shallowly into a new record and keeps the old one untouched', () => {
    const store = new ViewStore(false);
    const before = store.getState();
    store.update({ loginBusy: true, screenShare: { status: { kind: 'disabled', lastResult: null }, settings: null, available: true } });
    store.update({ screenShare: { status: { kind: 'notConnected', lastResult: null }, settings: null, available: false } });
    const after = store.getState();
    expect(after).not.toBe(before);
    expect(before.loginBusy).toBe(false);
    expect(after.loginBusy).toBe(true);
    expect(after.screenShare).toEqual({ status: { kind: 'notConnected', lastResult: null }, settings: null, available: false });
    expect(after.micButtonText).toEqual(textRef('conversation.mic.turnOn'));
  });

  it('notifies every listener once per update, in subscription order, even for equal values', () => {
    const store = new ViewStore(false);
    const order: string[] = [];
    const stopA = store.subscribe(() => order.push('a'));
    store.subscribe(() => order.push('b'));
    store.update({ appVersion: '1' });
    store.update({ appVersion: '1' });
    stopA();
    store.update({ appVersion: '2' });
    expect(order).toEqual(['a', 'b', 'a', 'b', 'b']);
  });

  it('lets a listener unsubscribe during a notification without skipping the others', () => {
    const store = new ViewStore(false);
    const later = vi.fn();
    const stop = store.subscribe(() => stop());
    store.subscribe(later);
    store.update({ overlay: true });
    store.update({ overlay: false });
    expect(later).toHaveBeenCalledTimes(2);
  });
});
