#!/usr/bin/env node
// Screenshots of the avatar alone in Debian's Chromium, for looking at the character:
//   node tools/avatar/preview.mjs [out folder] [WxH ...]
// Each size gives <out>/velmora-WxH.png (awake), -sleep.png and -talk.png.
import { mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const web = join(root, 'web');
const { createServer } = await import(join(web, 'node_modules', 'vite', 'dist', 'node', 'index.js'));
const { chromium } = await import(join(web, 'node_modules', 'playwright-core', 'index.mjs'));

const out = resolve(process.argv[2] ?? '/tmp/velmora-preview');
const sizes = (process.argv.length > 3 ? process.argv.slice(3) : ['800x600', '400x360']).map((s) => s.split('x').map(Number));
mkdirSync(out, { recursive: true });

const server = await createServer({ root: web, configFile: join(web, 'vite.config.ts'), logLevel: 'error', server: { port: 0, host: '127.0.0.1' } });
await server.listen();
const url = server.resolvedUrls.local[0];
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run'],
});
try {
  for (const [width, height] of sizes) {
    const page = await browser.newPage({ viewport: { width, height }, deviceScaleFactor: 1 });
    page.on('console', (m) => console.log(`[page] ${m.text()}`));
    await page.goto(`${url}avatar/harness.html`);
    await page.waitForFunction(() => window.avatarHarness?.isReady(), null, { timeout: 30000 });
    await page.waitForTimeout(500);
    await page.screenshot({ path: join(out, `velmora-${width}x${height}.png`) });
    await page.evaluate(() => window.avatarHarness.setLevel(0.8));
    await page.waitForTimeout(200);
    await page.screenshot({ path: join(out, `velmora-${width}x${height}-talk.png`) });
    await page.evaluate(() => {
      window.avatarHarness.setLevel(null);
      window.avatarHarness.setSleeping(true);
    });
    await page.waitForTimeout(2000);
    await page.screenshot({ path: join(out, `velmora-${width}x${height}-sleep.png`) });
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
}
console.log(`screenshots in ${out}`);
