import { defineConfig } from '@playwright/test';

// Two kinds of end-to-end tests:
// - browser: the built page alone in Debian's Chromium (plain-browser mode, browser fallbacks);
// - host: the real application under the test environment's Xvfb, driven over the DevTools protocol.
// Browsers are never downloaded: the fixtures launch /usr/bin/chromium or connect to the host.
export default defineConfig({
  testDir: '.',
  outputDir: './test-results',
  timeout: 60_000,
  expect: { timeout: 10_000 },
  fullyParallel: false,
  reporter: [['list']],
  projects: [
    { name: 'browser', testMatch: 'browser/**/*.spec.ts' },
    { name: 'host', testMatch: 'host/**/*.spec.ts', workers: 1 },
  ],
});
