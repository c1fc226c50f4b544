#!/usr/bin/env node
// Page start: the time from navigation to the sign-in form on screen, beside a blank page loaded
// the same way, and the gzip size of the page's bundle: what the document loads, and the chunks after.
//
//   node bench/page-start.mjs [--runs N] [--chromium] [--dist DIR]
//
// By default it measures inside the real host (OSTREL_APP, else build/test/src/app/ostrel), which
// needs an X display (run it under scripts/with-test-env). With --chromium, or when there is no
// host binary, it measures the built page (web/dist, or DIR) in Debian's Chromium instead and says so.
// Times are milliseconds from the navigation's start (the page's time origin) to the first
// animation frame after the form is laid out, as median and 90th percentile over the runs; the
// blank page is the same document with scripts off, timed to its first paint.
import { spawn } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { dirname, extname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { freePort } from './processes.mjs';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(join(ROOT, 'web', 'package.json'))('playwright-core');

const args = process.argv.slice(2);
const DIST = args.includes('--dist') ? args[args.indexOf('--dist') + 1] : join(ROOT, 'web', 'dist');
const RUNS = Number(args[args.indexOf('--runs') + 1]) || 20;
const APP = process.env.OSTREL_APP ?? join(ROOT, 'build', 'test', 'src', 'app', 'ostrel');
const useHost = !args.includes('--chromium') && existsSync(APP);

// Records when the sign-in form is first on screen.
const PROBE = `(() => {
  const mark = () => requestAnimationFrame(() => { window.__pageStartMs = performance.now(); });
  const formShown = () => {
    const form = document.getElementById('loginForm');
    return form !== null && !form.hidden && form.getBoundingClientRect().height > 0;
  };
  new MutationObserver((_records, observer) => {
    if (formShown()) { observer.disconnect(); mark(); }
  }).observe(document, { childList: true, subtree: true, attributes: true });
})();`;

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

function summary(times) {
  return { median: percentile(times, 50), p90: percentile(times, 90) };
}

/** Navigation to the sign-in form on screen; the first run only warms the caches. */
async function measurePage(page, url, runs) {
  const times = [];
  for (let i = 0; i < runs + 1; i++) {
    await page.goto(url, { waitUntil: 'commit' });
    const ms = await page.waitForFunction(() => window.__pageStartMs, null, { timeout: 60_000 }).then((h) => h.jsonValue());
    if (i > 0) times.push(ms);
  }
  return summary(times);
}

/**
 * The blank page: the same document through the same navigation with scripts turned off, so that
 * it paints only its background; timed by its first paint. (The host serves only its own files
 * and refuses other addresses, so no separate blank document could take the same path.)
 */
async function measureBlank(page, url, runs) {
  const cdp = await page.context().newCDPSession(page);
  const times = [];
  try {
    for (let i = 0; i < runs + 1; i++) {
      await cdp.send('Emulation.setScriptExecutionDisabled', { value: true });
      await page.goto(url, { waitUntil: 'load' });
      await cdp.send('Emulation.setScriptExecutionDisabled', { value: false });
      const ms = await page
        .waitForFunction(() => performance.getEntriesByName('first-paint')[0]?.startTime, null, { timeout: 60_000 })
        .then((h) => h.jsonValue());
      if (i > 0) times.push(ms);
    }
  } finally {
    await cdp.send('Emulation.setScriptExecutionDisabled', { value: false });
    await cdp.detach();
  }
  return summary(times);
}

/** Sizes of the built files: those the document loads before the form, and the chunks loaded later. */
function bundleSizes() {
  const html = readFileSync(join(DIST, 'index.html'), 'utf8');
  const files = readdirSync(join(DIST, 'assets')).filter((name) => ['.js', '.css'].includes(extname(name)));
  const sizes = { first: { files: 0, raw: 0, gzip: 0 }, later: { files: 0, raw: 0, gzip: 0 } };
  for (const name of files) {
    const body = readFileSync(join(DIST, 'assets', name));
    const part = html.includes(`/assets/${name}`) ? sizes.first : sizes.later;
    part.files += 1;
    part.raw += body.length;
    part.gzip += gzipSync(body, { level: 9 }).length;
  }
  return sizes;
}

async function inChromium() {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    const file = join(DIST, path === '/' ? 'index.html' : path);
    try {
      const body = readFileSync(file);
      response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-background-networking', '--disable-component-update', '--no-first-run'],
  });
  try {
    const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
    await page.addInitScript(PROBE);
    return {
      where: `Debian's Chromium ${browser.version()} (headless), page served over loopback HTTP`,
      page: await measurePage(page, `${origin}/`, RUNS),
      blank: await measureBlank(page, `${origin}/`, RUNS),
    };
  } finally {
    await browser.close();
    server.close();
  }
}

async function inHost() {
  const port = await freePort();
  const env = { ...process.env, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` };
  if (process.getuid?.() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const app = spawn(APP, [], { env, stdio: 'ignore' });
  try {
    let browser = null;
    for (let i = 0; i < 100 && browser === null; i++) {
      browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`, { noDefaults: true }).catch(() => null);
      if (browser === null) await new Promise((resolve) => setTimeout(resolve, 100));
    }
    if (browser === null) throw new Error('the host never opened its DevTools port');
    const context = browser.contexts()[0];
    let page = context.pages()[0];
    for (let i = 0; i < 100 && page === undefined; i++) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      page = context.pages()[0];
    }
    await page.waitForLoadState('load');
    const url = new URL(page.url());
    await page.addInitScript(PROBE);
    const result = {
      where: `the host (${APP}), page from its asset scheme`,
      page: await measurePage(page, url.href, RUNS),
      blank: await measureBlank(page, url.href, RUNS),
    };
    await browser.close();
    return result;
  } finally {
    app.kill('SIGTERM');
  }
}

const sizes = bundleSizes();
const result = useHost ? await inHost() : await inChromium();
const fmt = (ms) => `${ms.toFixed(1)} ms`;
console.log(`page start, measured in ${result.where}${useHost ? '' : ' — no host binary at ' + APP}`);
console.log(`runs: ${RUNS} (after one warm-up)`);
console.log('');
console.log('                        median      p90');
console.log(`sign-in form on screen  ${fmt(result.page.median).padStart(9)}  ${fmt(result.page.p90).padStart(9)}`);
console.log(`blank page on screen    ${fmt(result.blank.median).padStart(9)}  ${fmt(result.blank.p90).padStart(9)}`);
console.log(`difference              ${fmt(result.page.median - result.blank.median).padStart(9)}`);
console.log('');
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
console.log(`bundle in ${DIST}/assets, as built now:`);
for (const [label, part] of [['loaded by the document', sizes.first], ['loaded after the form', sizes.later]]) {
  console.log(`  ${label.padEnd(24)} ${String(part.files).padStart(2)} files  ${kib(part.raw).padStart(11)}, gzip ${kib(part.gzip).padStart(10)}`);
}
console.log('goal: form within 150 ms of navigation, at most 100 ms more than the blank page');
