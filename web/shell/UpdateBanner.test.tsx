import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { UpdateBanner } from './UpdateBanner';
import type { UpdateView } from './contracts/updates';
import { mount, unmountAll } from './testing/mount';
import { ViewStore } from './view-state';

let store: ViewStore;

beforeEach(() => {
  store = new ViewStore(false);
});

afterEach(unmountAll);

describe('update banner', () => {
  it.each<[UpdateView | null, boolean, string[], string[]]>([
    [null, false, [], []],
    [{ phase: 'installing', version: '2.0.0' }, false, ['Updating…'], []],
    [{ phase: 'ready', version: '2.0.0' }, false, ['A new version (2.0.0) is ready to install.'], ['Restart and update', 'Later']],
    [{ phase: 'ready', version: '2.0.0' }, true, ['A new version (2.0.0) is ready to install.'], ['End conversation and update', 'Later']],
    [{ phase: 'failed', version: '2.0.0' }, false, ['Could not update. You can keep using the current version.'], ['Restart and update', 'Later']],
  ])('shows %j (in session: %s)', (update, inSession, paragraphs, buttons) => {
    const view = mount(<UpdateBanner store={store} />);
    act(() => store.update({ update, updateInSession: inSession }));
    expect(view.texts('.update-notice p')).toEqual(paragraphs);
    expect(view.texts('.update-notice button')).toEqual(buttons);
  });

  it('calls the apply and dismiss callbacks', () => {
    const apply = vi.fn();
    const dismiss = vi.fn();
    Object.assign(store.handlers, { onUpdateApply: apply, onUpdateDismiss: dismiss });
    const view = mount(<UpdateBanner store={store} />);
    act(() => store.update({ update: { phase: 'ready', version: '2.0.0' } }));
    const [primary, later] = view.root.querySelectorAll<HTMLButtonElement>('.update-notice button');
    primary!.click();
    later!.click();
    expect(apply).toHaveBeenCalledTimes(1);
    expect(dismiss).toHaveBeenCalledTimes(1);
  });
});
