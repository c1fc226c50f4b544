// Fakes for the session's two collaborators: a gateway whose answers the test settles by hand,
// and a vault that records what it was asked.
import { deferred, type Deferred } from '../../shell/testing/deferred';
import type { AuthGateway, SignedInSession, TokenVault } from '../types';

export { deferred, type Deferred };

export function session(
  refreshToken: string | null,
  accessToken = 'access',
  expiresAt = '2999-01-01T00:00:00.000Z',
): SignedInSession {
  return { displayName: 'User', accessToken, expiresAt, refreshToken };
}

type Call = { op: 'signIn' | 'signInWithBrowser' | 'refresh'; arg: unknown; answer: Deferred<SignedInSession> };

export class FakeGateway implements AuthGateway {
  real = true;
  readonly calls: Call[] = [];
  readonly revoked: (string | null)[] = [];

  isReal(): boolean {
    return this.real;
  }
  signIn(credentials: { email: string; password: string }): Promise<SignedInSession> {
    return this.call_('signIn', credentials);
  }
  signInWithBrowser(): Promise<SignedInSession> {
    return this.call_('signInWithBrowser', null);
  }
  refresh(refreshToken: string): Promise<SignedInSession> {
    return this.call_('refresh', refreshToken);
  }
  async signOut(s: SignedInSession | null): Promise<void> {
    if (s !== null && s.refreshToken !== null) this.revoked.push(s.refreshToken);
  }
  /** The newest call still waiting. */
  last(): Call {
    const call = this.calls[this.calls.length - 1];
    if (call === undefined) throw new Error('no gateway call');
    return call;
  }
  private call_(op: Call['op'], arg: unknown): Promise<SignedInSession> {
    const answer = deferred<SignedInSession>();
    this.calls.push({ op, arg, answer });
    return answer.promise;
  }
}

export class MemoryVault implements TokenVault {
  token: string | null = null;
  failGet = false;
  failSet = false;
  readonly log: string[] = [];

  async get(): Promise<string | null> {
    this.log.push('get');
    if (this.failGet) throw 'read failed';
    return this.token;
  }
  async set(token: string): Promise<void> {
    this.log.push(`set ${token}`);
    if (this.failSet) throw 'write failed';
    this.token = token;
  }
  async delete(): Promise<void> {
    this.log.push('delete');
    this.token = null;
  }
}

/** Lets every settled promise run its continuations. */
export async function flush(): Promise<void> {
  for (let i = 0; i < 10; i++) await Promise.resolve();
}
