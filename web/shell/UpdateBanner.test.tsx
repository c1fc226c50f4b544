import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { SupportActions } from './SupportActions';
import { UpdateBanner } from './UpdateBanner';
import type { UpdateView } from './contracts/updates';
import { ViewStore } from './view-state';

let mount: HTMLElement;
let store: ViewStore;

beforeEach(() => {
  mount = document.createElement('div');
  document.body.append(mount);
  store = new ViewStore(false);
});

afterEach(() => {
  act(() => render(null, mount));
  mount.remove();
});

const texts = (selector: string): string[] => [...mount.querySelectorAll(selector)].map((el) => el.textContent ?? '');

describe('update banner', () => {
  it.each<[UpdateView | null, boolean, string[], string[]]>([
    [null, false, [], []],
    [{ phase: 'installing', version: '2.0.0' }, false, ['Updating…'], []],
    [{ phase: 'ready', version: '2.0.0' }, false, ['A new version (2.0.0) is ready to install.'], ['Restart and update', 'Later']],
    [{ phase: 'ready', version: '2.0.0' }, true, ['A new version (2.0.0) is ready to install.'], ['End conversation and update', 'Later']],
    [{ phase: 'failed', version: '2.0.0' }, false, ['Could not update. You can keep using the current version.'], ['Restart and update', 'Later']],
  ])('shows %j (in session: %s)', (update, inSession, paragraphs, buttons) => {
    act(() => render(<UpdateBanner store={store} />, mount));
    act(() => store.update({ update, updateInSession: inSession }));
    expect(texts('.update-notice p')).toEqual(paragraphs);
    expect(texts('.update-notice button')).toEqual(buttons);
  });

  it('calls the apply and dismiss callbacks', () => {
    const apply = vi.fn();
    const dismiss = vi.fn();
    Object.assign(store.handlers, { onUpdateApply: apply, onUpdateDismiss: dismiss });
    act(() => render(<UpdateBanner store={store} />, mount));
    act(() => store.update({ update: { phase: 'ready', version: '2.0.0' } }));
    const [primary, later] = mount.querySelectorAll<HTMLButtonElement>('.update-notice button');
    primary!.click();
    later!.click();
    expect(apply).toHaveBeenCalledTimes(1);
    expect(dismiss).toHaveBeenCalledTimes(1);
  });
});

describe('support block', () => {
  const save = (): HTMLButtonElement => mount.querySelector<HTMLButtonElement>('#settingsExportDiagnostics')!;

  it('runs one export for two quick presses, then shows the outcome and allows a new export', async () => {
    let finish: () => void = () => undefined;
    const exportDiagnostics = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    store.handlers.onExportDiagnostics = exportDiagnostics;
    act(() => render(<SupportActions store={store} idPrefix="settings" />, mount));

    act(() => {
      save().click();
      save().click();
    });
    expect(exportDiagnostics).toHaveBeenCalledTimes(1);
    expect(save().disabled).toBe(true);
    expect(save().textContent).toBe('Saving…');

    await act(async () => finish());
    expect(texts('[role="status"]')).toEqual(['Saved an OSTREL-diagnostics text file in Downloads. Attach it to your support email.']);
    expect(save().disabled).toBe(false);

    act(() => save().click());
    expect(exportDiagnostics).toHaveBeenCalledTimes(2);
    expect(save().textContent).toBe('Saving…');
  });

  it('shows a failed contact until the button is pressed again', async () => {
    const contact = vi.fn().mockRejectedValueOnce(new Error('no mail app')).mockResolvedValueOnce(undefined);
    store.handlers.onOpenSupportContact = contact;
    act(() => render(<SupportActions store={store} idPrefix="settings" />, mount));
    const button = mount.querySelector<HTMLButtonElement>('#settingsOpenSupportContact')!;

    await act(async () => button.click());
    expect(texts('[role="alert"]')).toHaveLength(1);
    expect(texts('[role="alert"]')[0]).toMatch(/^Could not open your email app\. Email /);

    await act(async () => button.click());
    expect(texts('[role="alert"]')).toEqual([]);
  });
});
