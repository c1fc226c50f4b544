import { beforeEach, describe, expect, it, vi } from 'vitest';

// Each test gets the entry and the renderer fresh, as a page load would, so that nothing is loaded yet.
async function fresh() {
  vi.resetModules();
  const entry = await import('./entry');
  const renderer = await import('./renderer');
  return { ...entry, ...renderer };
}

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
});

describe('the avatar before its renderer has loaded', () => {
  it('keeps the overlay background for the renderer and has nothing to put to sleep or release', async () => {
    const { avatarControls, preloadAvatar, OstrelGraphicsContext, AvatarManager } = await fresh();
    avatarControls.setTransparentBackground(true);
    avatarControls.setSleeping(true);
    avatarControls.releaseInstance();
    expect(OstrelGraphicsContext.transparentBackground).toBe(false);

    preloadAvatar();
    await vi.waitFor(() => expect(OstrelGraphicsContext.transparentBackground).toBe(true));
    avatarControls.setTransparentBackground(false);
    expect(OstrelGraphicsContext.transparentBackground).toBe(false);
    expect(AvatarManager.hasInstance()).toBe(false);
  });

  it('gives up a start that was released while the renderer loaded', async () => {
    const { avatarEntry, AvatarManager } = await fresh();
    const provider = { update: () => false, getParameter: () => 0 };
    const starting = avatarEntry.getInstance().initialize(provider, document.createElement('div'));
    avatarEntry.releaseInstance();
    await expect(starting).resolves.toBe(false);
    expect(AvatarManager.hasInstance()).toBe(false);
  });
});
