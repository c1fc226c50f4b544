// The refresh-token vault on a locked keyring: the unlock prompt waits for the user while the
// window keeps answering, and whatever the user does, the call ends as the page expects. The
// keyring is the test's own (fixtures/private-keyring.ts), so locking it disturbs no other test.
import { expect, test } from '@playwright/test';

import { HostApp, HostHome, shown, waitFor, type InvokeResult } from '../fixtures/host';
import { PrivateKeyring } from '../fixtures/private-keyring';

const VAULT = ['service', 'us.tamsor.desktop', 'user', 'refresh_token'];

test.describe.configure({ timeout: 180_000 });

/** A trivial command, or 'no answer' when the window takes longer than a second. */
async function answersWithinASecond(app: HostApp): Promise<InvokeResult | 'no answer'> {
  let timer: NodeJS.Timeout | undefined;
  const late = new Promise<'no answer'>((resolve) => (timer = setTimeout(() => resolve('no answer'), 1000)));
  try {
    return await Promise.race([app.invokeCommand('preferences_get_overlay'), late]);
  } finally {
    clearTimeout(timer);
  }
}

test('a locked keyring prompts off the main thread; dismissed, accepted or abandoned at exit, each read ends', async () => {
  const keyring = await PrivateKeyring.start();
  const home = new HostHome();
  let app: HostApp | undefined;
  try {
    expect(keyring.secretTool(['store', '--label=Ostrel', ...VAULT], 'stored-token').status).toBe(0);
    keyring.lock();
    expect(keyring.locked()).toBe(true);
    app = await HostApp.launch({ home, env: keyring.env });
    const page = app.page;
    await app.installTestBridge();

    // The page's own restore reads the vault as it starts: its prompt comes first, and a read of
    // ours waits behind it.
    const first = await waitFor('the unlock prompt', () => keyring.prompt());
    const dismissed = app.invokeCommand('secure_token_get');
    expect(await answersWithinASecond(app)).toEqual({ ok: true, value: null });

    // Dismissed: the restore counts the failed read as no stored sign-in and shows the form.
    keyring.answerPrompt(first, null);
    await expect.poll(() => shown(page, '#loginForm'), { timeout: 30_000 }).toBe(true);
    // Then our read prompts; dismissed too, it is rejected with the vault's read failure.
    const second = await waitFor('the second prompt', () => {
      const id = keyring.prompt();
      return id !== undefined && id !== first ? id : undefined;
    });
    expect(await answersWithinASecond(app)).toEqual({ ok: true, value: null });
    keyring.answerPrompt(second, null);
    const refused = await dismissed;
    expect(refused.ok).toBe(false);
    expect(String((refused as { error: unknown }).error)).toMatch(
      /^安全ストレージから読めません: Couldn't access platform secure storage: ./,
    );
    expect(keyring.locked()).toBe(true);

    // Accepted: the read returns the stored token and the keyring stays unlocked.
    const accepted = app.invokeCommand('secure_token_get');
    const third = await waitFor('the third prompt', () => {
      const id = keyring.prompt();
      return id !== undefined && id !== second ? id : undefined;
    });
    expect(await answersWithinASecond(app)).toEqual({ ok: true, value: null });
    keyring.answerPrompt(third, keyring.password);
    expect(await accepted).toEqual({ ok: true, value: 'stored-token' });
    expect(keyring.locked()).toBe(false);

    // A prompt still open when the application exits is given up: the exit does not wait for it.
    keyring.lock();
    const abandoned = app.invokeCommand('secure_token_get').catch(() => undefined);
    await waitFor('the prompt at exit', () => {
      const id = keyring.prompt();
      return id !== undefined && id !== third ? id : undefined;
    });
    const exit = await app.close();
    await abandoned;
    app = undefined;
    expect(exit.signal).not.toBe('SIGKILL');
    await waitFor('the prompt to go', () => (keyring.prompt() === undefined ? true : undefined), 10_000);
  } finally {
    await app?.close();
    await keyring.stop();
    home.remove();
  }
});
