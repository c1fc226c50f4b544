import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { SupportActions } from './SupportActions';
import { deferred } from './testing/deferred';
import { mount, unmountAll, type Mounted } from './testing/mount';
import { ViewStore } from './view-state';

let store: ViewStore;

beforeEach(() => {
  store = new ViewStore(false);
});

afterEach(unmountAll);

describe('support block', () => {
  const save = (view: Mounted): HTMLButtonElement => view.$<HTMLButtonElement>('#settingsExportDiagnostics');

  it('runs one export for two quick presses, then shows the outcome and allows a new export', async () => {
    let finish: () => void = () => undefined;
    const exportDiagnostics = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    store.handlers.onExportDiagnostics = exportDiagnostics;
    const view = mount(<SupportActions store={store} idPrefix="settings" />);

    act(() => {
      save(view).click();
      save(view).click();
    });
    expect(exportDiagnostics).toHaveBeenCalledTimes(1);
    expect(save(view).disabled).toBe(true);
    expect(save(view).textContent).toBe('Saving…');

    await act(async () => finish());
    expect(view.texts('[role="status"]')).toEqual(['Saved an OSTREL-diagnostics text file in Downloads. Attach it to your support email.']);
    expect(save(view).disabled).toBe(false);

    act(() => save(view).click());
    expect(exportDiagnostics).toHaveBeenCalledTimes(2);
    expect(save(view).textContent).toBe('Saving…');
  });

  it('shows a failed contact until the button is pressed again', async () => {
    const contact = vi.fn().mockRejectedValueOnce(new Error('no mail app')).mockResolvedValueOnce(undefined);
    store.handlers.onOpenSupportContact = contact;
    const view = mount(<SupportActions store={store} idPrefix="settings" />);
    const button = view.$<HTMLButtonElement>('#settingsOpenSupportContact');

    await act(async () => button.click());
    expect(view.texts('[role="alert"]')).toHaveLength(1);
    expect(view.texts('[role="alert"]')[0]).toMatch(/^Could not open your email app\. Email /);

    await act(async () => button.click());
    expect(view.texts('[role="alert"]')).toEqual([]);
  });

  it('names the configured address in the block and in the contact failure', async () => {
    store.handlers.onOpenSupportContact = () => Promise.reject(new Error('no mail app'));
    const view = mount(<SupportActions store={store} idPrefix="settings" />);
    expect(view.$('.support-address').textContent).toBe('support@ostrel.test');
    await act(async () => view.$<HTMLButtonElement>('#settingsOpenSupportContact').click());
    expect(view.$('[role="alert"]').textContent).toBe('Could not open your email app. Email support@ostrel.test.');
  });

  it('without a support address offers saving only', async () => {
    const exportDiagnostics = vi.fn(() => Promise.resolve());
    store.handlers.onExportDiagnostics = exportDiagnostics;
    const view = mount(<SupportActions store={store} idPrefix="login" supportAddress="" />);

    expect([...view.root.querySelectorAll('button')].map((b) => b.id)).toEqual(['loginExportDiagnostics']);
    expect(view.find('.support-address')).toBeNull();
    expect(view.root.textContent).not.toContain('Contact support');
    await act(async () => view.$<HTMLButtonElement>('#loginExportDiagnostics').click());
    expect(exportDiagnostics).toHaveBeenCalledTimes(1);
    expect(view.$('[role="status"]').textContent).toMatch(/^Saved an OSTREL-diagnostics/);
  });
});

describe('two support blocks on one store', () => {
  let view: Mounted;

  beforeEach(() => {
    view = mount(
      <>
        <section id="one">
          <SupportActions store={store} idPrefix="settings" />
        </section>
        <section id="two">
          <SupportActions store={store} idPrefix="login" />
        </section>
      </>,
    );
  });

  it('runs one export for two quick presses and can save again afterwards', async () => {
    const pending = [deferred(), deferred()];
    const exportDiagnostics = vi.fn(() => pending[exportDiagnostics.mock.calls.length - 1]!.promise);
    store.handlers.onExportDiagnostics = exportDiagnostics;
    const button = view.$<HTMLButtonElement>('#settingsExportDiagnostics');

    await act(async () => {
      button.click();
      button.click();
    });
    expect(exportDiagnostics).toHaveBeenCalledTimes(1);
    expect(button.disabled).toBe(true);
    expect(button.textContent).toBe('Saving…');

    await act(async () => pending[0]!.resolve());
    expect(button.disabled).toBe(false);
    expect(view.$('#one [role="status"]').textContent).toBe('Saved an OSTREL-diagnostics text file in Downloads. Attach it to your support email.');

    await act(async () => button.click());
    expect(button.textContent).toBe('Saving…');
    expect(view.find('#one [role="status"]')).toBeNull();
    await act(async () => pending[1]!.resolve());
    expect(exportDiagnostics).toHaveBeenCalledTimes(2);
    expect(view.$('#one [role="status"]')).not.toBeNull();
    // The other block did not move.
    expect(view.$<HTMLButtonElement>('#loginExportDiagnostics').textContent).toBe('Save diagnostic information');
    expect(view.find('#two [role="status"]')).toBeNull();
  });

  it('shows the failure text without the host message', async () => {
    store.handlers.onExportDiagnostics = () => Promise.reject('診断情報が大きすぎます');
    await act(async () => view.$<HTMLButtonElement>('#loginExportDiagnostics').click());
    const alert = view.$('#two [role="alert"]');
    expect(alert.textContent).toBe('Could not save diagnostic information. Please try again or contact support.');
    expect(view.root.textContent).not.toContain('診断情報');
  });

  it('shows the contact failure until the button is pressed again', async () => {
    const attempts = [deferred(), deferred()];
    let call = 0;
    store.handlers.onOpenSupportContact = () => attempts[call++]!.promise;
    const button = view.$<HTMLButtonElement>('#settingsOpenSupportContact');

    await act(async () => button.click());
    await act(async () => attempts[0]!.reject('メールアプリを開けませんでした'));
    expect(view.$('#one [role="alert"]').textContent).toMatch(/^Could not open your email app\./);

    await act(async () => button.click());
    expect(view.find('#one [role="alert"]')).toBeNull();
    await act(async () => attempts[1]!.resolve());
    expect(view.find('#one [role="alert"]')).toBeNull();
  });
});
