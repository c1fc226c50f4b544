#!/usr/bin/env node
// CPU use of the application's whole process tree (the host and its web engine helpers) over
// 20 s in each of these states, one after the other in one run:
//   sign-in form   the form shown, nobody signed in
//   visible        signed in against the user-pool stand-in, the character drawing, idle
//   minimised      the same window minimised (xdotool windowminimize)
//   restored       the window shown again
//   workspace      the window moved to a second workspace, which the window manager unmaps
//                  (xdotool set_desktop_for_window), then brought back
// Goal: minimised and on another workspace, each at most 2 % of one core. The visible figure
// stands beside the sign-in form's.
//
//   node bench/window-hidden-cpu.mjs [--seconds N] [--build DIR]
//
// Builds the application in DIR (default build/bench-signed-in: Release, no sanitizers, the
// page and host pointed at the loopback stand-ins of tests/standins/test-build.env) unless
// OSTREL_APP names an executable built with those values. Run it under scripts/with-test-env.
//
// No DevTools client stays connected while a state is measured: a connected client emulates
// focus, which keeps the page visible (and drawing) whatever the window does.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { processTree, startInNewHome } from './processes.mjs';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
const WEB = join(ROOT, 'web');
const { chromium } = createRequire(join(WEB, 'package.json'))('playwright-core');

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const SECONDS = Number(option('--seconds', '20'));
const BUILD = option('--build', join(ROOT, 'build', 'bench-signed-in'));
const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const GOAL_PERCENT = 2;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The deployment values of the test build (KEY=value lines). */
function testBuildValues() {
  const values = {};
  for (const line of readFileSync(join(ROOT, 'tests', 'standins', 'test-build.env'), 'utf8').split('\n')) {
    const match = /^([A-Z_][A-Z0-9_]*)=(.*)$/.exec(line);
    if (match) values[match[1]] = match[2];
  }
  return values;
}

function application() {
  if (process.env.OSTREL_APP) return process.env.OSTREL_APP;
  console.log(`building the application in ${BUILD} …`);
  const values = testBuildValues();
  const cache = Object.entries(values)
    .filter(([key]) => key.startsWith('OSTREL_'))
    .map(([key, value]) => `-D${key}=${value}`);
  const env = { ...process.env, ...values };
  execFileSync('cmake', ['-S', ROOT, '-B', BUILD, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release', '-DOSTREL_SANITIZE=OFF',
    '-DOSTREL_TESTS=OFF', '-DOSTREL_BENCH=OFF', '-DOSTREL_WEB=ON', ...cache], { env, stdio: ['ignore', 'ignore', 'inherit'] });
  execFileSync('cmake', ['--build', BUILD, '--target', 'ostrel'], { env, stdio: ['ignore', 'ignore', 'inherit'] });
  const app = join(BUILD, 'src', 'app', 'ostrel');
  if (!existsSync(app)) throw new Error(`missing ${app}`);
  return app;
}

/** The user-pool stand-in (TypeScript written for the test runner's CommonJS), loaded through Vite. */
async function startUserPool() {
  const { createServer: createVite } = await import(pathToFileURL(join(WEB, 'node_modules', 'vite', 'dist', 'node', 'index.js')).href);
  const folder = join(ROOT, 'tests', 'standins', 'user-pool');
  const vite = await createVite({
    root: ROOT,
    configFile: false,
    logLevel: 'error',
    cacheDir: join(WEB, 'node_modules', '.vite-bench'),
    define: { __dirname: JSON.stringify(folder) },
    server: { middlewareMode: true, hmr: false },
  });
  try {
    const standin = await vite.ssrLoadModule(join(folder, 'user-pool-standin.ts'));
    const pool = await standin.startUserPoolStandin({ port: standin.TEST_USER_POOL_PORT });
    return { pool, user: standin.TEST_USER, close: async () => (await pool.close(), await vite.close()) };
  } catch (error) {
    await vite.close();
    throw error;
  }
}

/** User plus system CPU ticks of every process in the tree under pid, by pid. */
function treeTicks(pid) {
  // utime and stime: fields 14 and 15 of stat.
  return new Map([...processTree(pid)].map(([p, stat]) => [p, Number(stat[11]) + Number(stat[12])]));
}

/** Percent of one core that the tree used over SECONDS. */
async function cpuPercent(pid) {
  const before = treeTicks(pid);
  const startedAt = process.hrtime.bigint();
  await sleep(SECONDS * 1000);
  const after = treeTicks(pid);
  const elapsed = Number(process.hrtime.bigint() - startedAt) / 1e9;
  let used = 0;
  for (const [p, t] of after) used += t - (before.get(p) ?? 0);
  return (100 * used) / TICKS_PER_SECOND / elapsed;
}

async function connect(port) {
  for (const deadline = Date.now() + 60_000; ; ) {
    try {
      const browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`, { noDefaults: true });
      for (;;) {
        const page = browser.contexts().flatMap((c) => c.pages()).find((p) => p.url().startsWith('ostrel://'));
        if (page) return { browser, page };
        await sleep(50);
      }
    } catch (error) {
      if (Date.now() > deadline) throw error;
      await sleep(100);
    }
  }
}

const xdotool = (...rest) => execFileSync('xdotool', rest, { encoding: 'utf8' });

if (!process.env.DISPLAY) {
  console.error('window-hidden-cpu.mjs needs an X display: run it under scripts/with-test-env');
  process.exit(1);
}
const app = application();
const userPool = await startUserPool();
const { child, home, port } = await startInNewHome(app);
const figures = {};
try {
  // Sign-in form.
  let { browser, page } = await connect(port);
  await page.waitForFunction(() => document.querySelector('#loginForm') !== null, null, { timeout: 60_000 });
  await browser.close();
  await sleep(3000);
  figures['sign-in form'] = await cpuPercent(child.pid);

  // Signed in, the character drawing.
  ({ browser, page } = await connect(port));
  await page.locator('#emailInput').fill(userPool.user.email, { force: true });
  await page.locator('#passwordInput').fill(userPool.user.password, { force: true });
  await page.locator('#loginBtn').click({ force: true });
  await page.waitForFunction(() => document.querySelector('#stage canvas') !== null, null, { timeout: 60_000 });
  await browser.close();
  // The model loads and the conversation's start settles.
  await sleep(5000);
  const id = xdotool('search', '--onlyvisible', '--pid', String(child.pid), '--name', '^Ostrel$').trim().split('\n').pop();
  figures['visible'] = await cpuPercent(child.pid);

  xdotool('windowminimize', '--sync', id);
  await sleep(2000);
  figures['minimised'] = await cpuPercent(child.pid);

  xdotool('windowactivate', '--sync', id);
  await sleep(2000);
  figures['restored'] = await cpuPercent(child.pid);

  xdotool('set_num_desktops', '2');
  try {
    xdotool('set_desktop_for_window', id, '1');
    await sleep(2000);
    figures['workspace'] = await cpuPercent(child.pid);
  } finally {
    xdotool('set_desktop_for_window', id, '0');
    xdotool('set_num_desktops', '1');
  }
} finally {
  child.kill('SIGTERM');
  await new Promise((resolve) => child.once('exit', resolve));
  rmSync(home, { recursive: true, force: true });
  await userPool.close();
}

console.log(`\nCPU of the process tree, % of one core over ${SECONDS} s each (${app})`);
for (const [state, percent] of Object.entries(figures)) console.log(`  ${state.padEnd(14)} ${percent.toFixed(1).padStart(7)} %`);
const met = figures['minimised'] <= GOAL_PERCENT && figures['workspace'] <= GOAL_PERCENT;
console.log(`goal (minimised and on another workspace, each at most ${GOAL_PERCENT} % of one core): ${met ? 'met' : 'not met'}`);
