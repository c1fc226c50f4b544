// The page's own bootstrap with sign-in accepting anyone, a fake room and the real avatar.
import '../../shell/style.css';

import type { AuthSession } from '../../auth/auth-session';
import { createSignInController } from '../../auth/sign-in-controller';
import { conversationFactories } from '../../conversation/factories';
import { FakeRoom } from '../../conversation/testing/fake-room';
import { signInOverrides } from './page-fakes';
import { bootstrap } from '../bootstrap';
import { avatarEntry } from '../../avatar/entry';

const overrides = signInOverrides();
await bootstrap({
  ...conversationFactories({ room: () => new FakeRoom(), apiBase: '' }),
  ...overrides,
  signInController: (view, auth, lifecycle, voice) =>
    createSignInController(view, auth as AuthSession, lifecycle, voice, avatarEntry),
});
