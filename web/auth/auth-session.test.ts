import { beforeEach, describe, expect, it, vi } from 'vitest';
import { AuthSession } from './auth-session';
import { OstrelAuthError } from './errors';
import { FakeGateway, MemoryVault, flush, session } from './testing/fakes';

const refused = () => new OstrelAuthError('rejected', 'x', 'auth.error.wrongCredentials');
const offline = () => new OstrelAuthError('unreachable', 'offline');

let gateway: FakeGateway;
let vault: MemoryVault;
let auth: AuthSession;

beforeEach(() => {
  gateway = new FakeGateway();
  vault = new MemoryVault();
  auth = new AuthSession(gateway, vault);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

async function signInAs(s = session('r1')): Promise<void> {
  const done = auth.signIn('a@b.c', 'pw');
  gateway.last().answer.resolve(s);
  await done;
}

describe('interactive sign-in', () => {
  it('refuses a second sign-in while one runs, and the first still completes', async () => {
    const first = auth.signIn('a@b.c', 'pw');
    await expect(auth.signInWithBrowser()).rejects.toMatchObject({ kind: 'invalidInput', textKey: 'auth.error.busy', message: 'ログインの処理中です' });
    expect(gateway.calls).toHaveLength(1);
    gateway.last().answer.resolve(session('r1'));
    await first;
    expect(auth.isSignedIn()).toBe(true);
    expect(vault.token).toBe('r1');
    // The flag clears after a failure too.
    const again = auth.signIn('a@b.c', 'pw');
    gateway.last().answer.reject(refused());
    await expect(again).rejects.toMatchObject({ kind: 'rejected' });
    await signInAs(session('r2'));
    expect(vault.token).toBe('r2');
  });

  it('keeps the stored token when the new session has none, and stands when the vault write fails', async () => {
    vault.token = 'older';
    await signInAs(session(null));
    expect(vault.token).toBe('older');
    vault.failSet = true;
    await auth.signOut();
    await signInAs(session('r3'));
    expect(auth.isSignedIn()).toBe(true);
  });
});

describe('expiry', () => {
  it.each([
    ['2026-01-01T00:00:00.000Z', 0, true],
    ['2026-01-01T00:00:00.001Z', 0, false],
    ['not a time', -1e15, true],
  ])('expiresAt %s at offset %d is expired: %s', async (expiresAt, offset, expected) => {
    await signInAs(session('r', 'a', expiresAt));
    expect(auth.isExpired(Date.parse('2026-01-01T00:00:00.000Z') + offset)).toBe(expected);
  });

  it('refreshes an unparsable expiry before handing out the token', async () => {
    await signInAs(session('r1', 'old', 'garbage'));
    const token = auth.getValidAccessToken();
    expect(gateway.last()).toMatchObject({ op: 'refresh', arg: 'r1' });
    gateway.last().answer.resolve(session('r1', 'fresh'));
    expect(await token).toBe('fresh');
  });
});

describe('refresh', () => {
  it.each([
    ['success stores the new token', () => session('r2', 'fresh'), 'fresh', true, 'r2'],
    ['refusal signs out and empties the vault', refused, null, false, null],
    ['unforeseen fault is transient', () => new SyntaxError('bad json'), 'throws', true, 'r1'],
    ['unreachable is transient', offline, 'throws', true, 'r1'],
  ] as const)('%s', async (_name, outcome, result, signedIn, stored) => {
    await signInAs(session('r1'));
    const refreshed = auth.refreshAccessToken().then(
      (t) => t,
      () => 'throws',
    );
    const answer = outcome();
    if (answer instanceof Error) gateway.last().answer.reject(answer);
    else gateway.last().answer.resolve(answer);
    expect(await refreshed).toBe(result);
    expect(auth.isSignedIn()).toBe(signedIn);
    expect(vault.token).toBe(stored);
  });

  it('without a session returns null and deletes the stored token', async () => {
    vault.token = 'left';
    expect(await auth.refreshAccessToken()).toBeNull();
    expect(vault.token).toBeNull();
    expect(gateway.calls).toHaveLength(0);
  });
});

describe('restore', () => {
  it.each([
    ['empty vault', null, false, null, 'none', null],
    ['failed read', 'r1', true, null, 'none', 'r1'],
    ['service unreachable', 'r1', false, offline, 'unreachable', 'r1'],
    ['token refused', 'r1', false, refused, 'none', null],
    ['success', 'r1', false, () => session('r2'), 'restored', 'r2'],
  ] as const)('%s', async (_name, stored, failGet, outcome, result, after) => {
    vault.token = stored;
    vault.failGet = failGet;
    const restored = auth.tryRestoreSession();
    await flush();
    if (outcome !== null) {
      const answer = outcome();
      if (answer instanceof Error) gateway.last().answer.reject(answer);
      else gateway.last().answer.resolve(answer);
    } else {
      expect(gateway.calls).toHaveLength(0);
    }
    expect(await restored).toBe(result);
    expect(vault.token).toBe(after);
    expect(auth.isSignedIn()).toBe(result === 'restored');
  });
});

describe('sign-out', () => {
  it('deletes then revokes; without a session revokes nothing', async () => {
    await signInAs(session('r1'));
    await auth.signOut();
    expect(auth.isSignedIn()).toBe(false);
    expect(vault.token).toBeNull();
    expect(gateway.revoked).toEqual(['r1']);
    await auth.signOut();
    expect(gateway.revoked).toEqual(['r1']);
  });
});

describe('late results of an earlier session', () => {
  it('a restore finishing after sign-in and sign-out never signs the user back in', async () => {
    vault.token = 'stored';
    const restore = auth.tryRestoreSession();
    await flush();
    const lateRestore = gateway.last();

    await signInAs(session('manual'));
    await auth.signOut();
    lateRestore.answer.resolve(session('from-restore'));

    expect(await restore).toBe('none');
    expect(auth.isSignedIn()).toBe(false);
    expect(vault.token).toBeNull();
    expect(gateway.revoked).toEqual(['manual', 'from-restore']);
  });

  it('a restore finishing after a sign-in by hand is dropped and its token revoked', async () => {
    vault.token = 'stored';
    const restore = auth.tryRestoreSession();
    await flush();
    const lateRestore = gateway.last();
    await signInAs(session('manual', 'manual-access'));
    lateRestore.answer.resolve(session('from-restore', 'restore-access'));

    expect(await restore).toBe('none');
    expect(auth.getAccessToken()).toBe('manual-access');
    expect(vault.token).toBe('manual');
    expect(gateway.revoked).toEqual(['from-restore']);
  });

  it('a refresh finishing after sign-out, or refused after a new sign-in, changes nothing', async () => {
    await signInAs(session('r1'));
    const refresh = auth.refreshAccessToken();
    const late = gateway.last();
    await auth.signOut();
    late.answer.resolve(session('r1-next', 'late-access'));
    expect(await refresh).toBeNull();
    expect(auth.isSignedIn()).toBe(false);
    expect(vault.token).toBeNull();
    expect(gateway.revoked).toEqual(['r1', 'r1-next']);

    await signInAs(session('r2', 'a2'));
    const second = auth.refreshAccessToken();
    const refusedLate = gateway.last();
    await signInAs(session('r3', 'a3'));
    refusedLate.answer.reject(refused());
    expect(await second).toBe('a3');
    expect(vault.token).toBe('r3');
  });

  it('two refreshes of one session both count; a token equal to the current one is not revoked', async () => {
    await signInAs(session('r1', 'a1', 'expired'));
    const one = auth.refreshAccessToken();
    const first = gateway.last();
    const two = auth.refreshAccessToken();
    const second = gateway.last();
    first.answer.resolve(session('r1', 'a2'));
    second.answer.resolve(session('r1', 'a3'));
    expect([await one, await two]).toEqual(['a2', 'a3']);
    expect(gateway.revoked).toEqual([]);
    expect(vault.token).toBe('r1');
  });
});
