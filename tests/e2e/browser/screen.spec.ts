// Screen sharing in a plain browser: there is no host to capture with, so the settings panel says
// so, the switch cannot be turned on and nobody is asked for a target.
import { control, expect, signIn, test } from '../fixtures/conversation';

test('without the host, screen sharing shows as unavailable in session', async ({ openPage }) => {
  const page = await openPage();
  await signIn(page);
  await control(page, 'joinAgent');
  await expect(page.locator('#conversationStatus')).toHaveText('Ready to talk');

  await page.locator('#ssOpen').click();
  await expect(page.locator('#ssSettings')).toBeVisible();
  await expect(page.locator('#ssStatus')).toHaveText('Not sharing — screen sharing is not available here');
  await expect(page.locator('#ssToggle')).toBeDisabled();
  await expect(page.locator('#ssToggle')).not.toBeChecked();
  await expect(page.locator('#ssTarget')).toHaveCount(0);
  await expect(page.locator('#ssAsk')).toHaveCount(0);
});
