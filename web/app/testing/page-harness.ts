// The page's own bootstrap with sign-in accepting anyone, a fake room and the real avatar.
import '../../shell/style.css';

import { avatarEntry } from '../../avatar/entry';
import { conversationFactories } from '../../conversation/factories';
import { FakeRoom } from '../../conversation/testing/fake-room';
import { bootstrap } from '../bootstrap';
import { MemoryPreferences, signInOverrides } from './page-fakes';

await bootstrap({
  ...conversationFactories({ room: () => new FakeRoom(), apiBase: '' }),
  ...signInOverrides(new MemoryPreferences(), avatarEntry),
});
