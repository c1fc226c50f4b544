#!/usr/bin/env node
// Conversation costs on the real page (the conversation test page, web/dist-e2e) in Debian's
// Chromium, over a fake room with the agent's voice playing:
//  - the voice-level provider's cost per animation frame (goal: under 0.2 ms): mean of one
//    `update` over many calls, each reading the analyser and taking the level;
//  - the time from a click on "Talk again" to the session request leaving the page (goal: under
//    5 ms): from the click event to the page's fetch call, median and 90th percentile.
//
//   node bench/conversation-frame-and-restart.mjs [--runs N]
//
// Builds the test page first when it is missing.
import { spawnSync } from 'node:child_process';
import { existsSync, readFile } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { dirname, extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
const DIST = join(ROOT, 'web', 'dist-e2e');
const { chromium } = createRequire(join(ROOT, 'web', 'package.json'))('playwright-core');

const args = process.argv.slice(2);
const RUNS = Number(args[args.indexOf('--runs') + 1]) || 50;
const FRAME_CALLS = 20_000;

if (!existsSync(join(DIST, 'conversation', 'testing', 'e2e', 'page.html'))) {
  const built = spawnSync('node', [join(ROOT, 'tests', 'e2e', 'fixtures', 'build-conversation-page.mjs')], { stdio: 'inherit' });
  if (built.status !== 0) process.exit(built.status ?? 1);
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json', '.png': 'image/png' };

function listen(handler) {
  const server = createServer(handler);
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The page's files.
const pages = await listen((request, response) => {
  const path = decodeURIComponent(new URL(request.url ?? '/', 'http://x').pathname);
  const file = normalize(join(DIST, path));
  if (!file.startsWith(DIST + sep)) return void response.writeHead(403).end();
  readFile(file, (error, body) => {
    if (error) return void response.writeHead(404).end();
    response.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' }).end(body);
  });
});

// A backend that refuses every start, so that "Talk again" comes back each time.
const CORS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Headers': 'Authorization, Content-Type, Idempotency-Key, X-Client-Version',
  'Access-Control-Max-Age': '600',
};
const backend = await listen((request, response) => {
  request.resume();
  request.on('end', () => {
    if (request.method === 'OPTIONS') return void response.writeHead(204, CORS).end();
    response.writeHead(403, { ...CORS, 'Content-Type': 'application/json' });
    response.end(JSON.stringify({ error: { code: 'FORBIDDEN', message: '' } }));
  });
});

const address = (server) => `http://127.0.0.1:${server.address().port}`;

// Time stamps of the click (before any handler of the page) and of the session request's fetch.
const PROBE = `(() => {
  window.__clicks = []; window.__requests = [];
  document.addEventListener('click', () => window.__clicks.push(performance.now()), { capture: true });
  const fetch_ = window.fetch;
  window.fetch = function (input, init) {
    if (String(input).endsWith('/v1/sessions')) window.__requests.push(performance.now());
    return fetch_.call(this, input, init);
  };
})();`;

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: [
    '--no-sandbox',
    '--disable-background-networking',
    '--disable-component-update',
    '--no-first-run',
    '--use-fake-device-for-media-stream',
    '--use-fake-ui-for-media-stream',
    '--autoplay-policy=no-user-gesture-required',
  ],
});

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

try {
  const page = await browser.newPage();
  await page.addInitScript(PROBE);
  const url = `${address(pages)}/app/testing/conversation-page/page.html?api=${encodeURIComponent(address(backend))}`;
  await page.goto(url);
  await page.fill('#emailInput', 'bench@example.com');
  await page.fill('#passwordInput', 'secret');
  await page.click('#loginBtn');
  await page.waitForSelector('#conversationRestart');

  // Restart latency.
  const delays = [];
  for (let i = 0; i < RUNS + 1; i++) {
    const before = await page.evaluate(() => window.__requests.length);
    await page.click('#conversationRestart');
    await page.waitForFunction((n) => window.__requests.length > n, before);
    const delay = await page.evaluate(() => window.__requests.at(-1) - window.__clicks.at(-1));
    if (i > 0) delays.push(delay); // the first run warms the code paths
    await page.waitForSelector('#conversationRestart');
  }

  // Voice level: a conversation in session with the agent talking.
  await page.evaluate(() => {
    const test = window.ostrelTest;
    test.room.connectFailure = null;
  });
  const perFrame = await page.evaluate(async (calls) => {
    const test = window.ostrelTest;
    test.joinAgent();
    test.agentSpeaks();
    const provider = test.voiceProvider();
    for (let i = 0; i < 200 && !(provider.update(0) && provider.getParameter() > 0); i++) {
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    for (let i = 0; i < 1000; i++) provider.update(1 / 60); // warm-up
    const start = performance.now();
    for (let i = 0; i < calls; i++) provider.update(1 / 60);
    return { ms: (performance.now() - start) / calls, level: provider.getParameter() };
  }, FRAME_CALLS);

  const fmt = (ms) => ms.toFixed(3).padStart(7);
  console.log('conversation benchmarks (Chromium, conversation test page)');
  console.log(`  voice level, one update per frame : ${fmt(perFrame.ms)} ms mean over ${FRAME_CALLS} calls (level ${perFrame.level.toFixed(2)}; goal < 0.2 ms)`);
  console.log(`  "Talk again" click to request     : ${fmt(percentile(delays, 50))} ms median, ${fmt(percentile(delays, 90))} ms p90 over ${RUNS} runs (goal < 5 ms)`);
} finally {
  await browser.close();
  pages.close();
  backend.close();
}
