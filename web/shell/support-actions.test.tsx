import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { SupportActions } from './SupportActions';
import { ViewStore } from './view-state';

let mount: HTMLElement;
let store: ViewStore;

beforeEach(() => {
  mount = document.createElement('div');
  document.body.append(mount);
  store = new ViewStore(false);
  act(() => {
    render(
      <>
        <section id="one">
          <SupportActions store={store} idPrefix="settings" />
        </section>
        <section id="two">
          <SupportActions store={store} idPrefix="login" />
        </section>
      </>,
      mount,
    );
  });
});

afterEach(() => {
  render(null, mount);
  mount.remove();
});

const $ = <T extends Element = HTMLElement>(selector: string): T => {
  const element = mount.querySelector<T>(selector);
  if (element === null) throw new Error(`no ${selector}`);
  return element;
};

/** A promise the test settles by hand. */
function deferred(): { promise: Promise<void>; resolve: () => void; reject: (error: unknown) => void } {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<void>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

describe('support block', () => {
  it('runs one export for two quick presses and can save again afterwards', async () => {
    const pending = [deferred(), deferred()];
    const exportDiagnostics = vi.fn(() => pending[exportDiagnostics.mock.calls.length - 1]!.promise);
    store.handlers.onExportDiagnostics = exportDiagnostics;
    const button = $<HTMLButtonElement>('#settingsExportDiagnostics');

    await act(async () => {
      button.click();
      button.click();
    });
    expect(exportDiagnostics).toHaveBeenCalledTimes(1);
    expect(button.disabled).toBe(true);
    expect(button.textContent).toBe('Saving…');

    await act(async () => pending[0]!.resolve());
    expect(button.disabled).toBe(false);
    expect($('#one [role="status"]').textContent).toBe(
      'Saved an OSTREL-diagnostics text file in Downloads. Attach it to your support email.',
    );

    await act(async () => button.click());
    expect(button.textContent).toBe('Saving…');
    expect(mount.querySelector('#one [role="status"]')).toBeNull();
    await act(async () => pending[1]!.resolve());
    expect(exportDiagnostics).toHaveBeenCalledTimes(2);
    expect($('#one [role="status"]')).not.toBeNull();
    // The other block did not move.
    expect($<HTMLButtonElement>('#loginExportDiagnostics').textContent).toBe('Save diagnostic information');
    expect(mount.querySelector('#two [role="status"]')).toBeNull();
  });

  it('shows the failure text without the host message', async () => {
    store.handlers.onExportDiagnostics = () => Promise.reject('診断情報が大きすぎます');
    await act(async () => $<HTMLButtonElement>('#loginExportDiagnostics').click());
    const alert = $('#two [role="alert"]');
    expect(alert.textContent).toBe('Could not save diagnostic information. Please try again or contact support.');
    expect(mount.textContent).not.toContain('診断情報');
  });

  it('shows the contact failure until the button is pressed again', async () => {
    const attempts = [deferred(), deferred()];
    let call = 0;
    store.handlers.onOpenSupportContact = () => attempts[call++]!.promise;
    const button = $<HTMLButtonElement>('#settingsOpenSupportContact');

    await act(async () => button.click());
    await act(async () => attempts[0]!.reject('メールアプリを開けませんでした'));
    expect($('#one [role="alert"]').textContent).toMatch(/^Could not open your email app\./);

    await act(async () => button.click());
    expect(mount.querySelector('#one [role="alert"]')).toBeNull();
    await act(async () => attempts[1]!.resolve());
    expect(mount.querySelector('#one [role="alert"]')).toBeNull();
  });

  it('names the configured address in the block and in the contact failure', async () => {
    store.handlers.onOpenSupportContact = () => Promise.reject(new Error('no mail app'));
    expect($('#one .support-address').textContent).toBe('support@ostrel.test');
    await act(async () => $<HTMLButtonElement>('#settingsOpenSupportContact').click());
    expect($('#one [role="alert"]').textContent).toBe('Could not open your email app. Email support@ostrel.test.');
  });

  it('without a support address offers saving only', async () => {
    const exportDiagnostics = vi.fn(() => Promise.resolve());
    store.handlers.onExportDiagnostics = exportDiagnostics;
    act(() => render(<SupportActions store={store} idPrefix="login" supportAddress="" />, mount));

    expect([...mount.querySelectorAll('button')].map((b) => b.id)).toEqual(['loginExportDiagnostics']);
    expect(mount.querySelector('.support-address')).toBeNull();
    expect(mount.textContent).not.toContain('Contact support');
    await act(async () => $<HTMLButtonElement>('#loginExportDiagnostics').click());
    expect(exportDiagnostics).toHaveBeenCalledTimes(1);
    expect($('[role="status"]').textContent).toMatch(/^Saved an OSTREL-diagnostics/);
  });
});
