#!/usr/bin/env node
// Start-up: the application beside a bare Qt WebEngine window (bench/startup/bare_window.cpp) that
// serves an empty page compiled in the same way, in one run, alternating the two.
//
//   node bench/startup.mjs [--runs N] [--build DIR]
//
// Builds both programs in DIR (default build/bench: Release, no sanitizers, the real page) unless
// OSTREL_APP and OSTREL_BARE_WINDOW name existing programs. Needs an X display: run it under
// scripts/with-test-env.
//
// For each start, from the moment the process is spawned:
//   first script  the page's first script starts (navigation timing's domInteractive: module
//                 scripts run right after it)
//   first paint   the page's first paint (paint timing)
//   peak memory   the largest resident set of the process tree (the host and its web engine
//                 helpers), sampled every 10 ms
// Prints medians over the runs, both programs, and the ratios. Goal: the application costs at
// most 15 % more time than the bare window.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { processTree, startInNewHome } from './processes.mjs';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(join(ROOT, 'web', 'package.json'))('playwright-core');

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const RUNS = Number(option('--runs', '7'));
const BUILD = option('--build', join(ROOT, 'build', 'bench'));

function programs() {
  const app = process.env.OSTREL_APP ?? join(BUILD, 'src', 'app', 'ostrel');
  const bare = process.env.OSTREL_BARE_WINDOW ?? join(BUILD, 'bench', 'startup', 'ostrel_bare_window');
  if (!process.env.OSTREL_APP || !process.env.OSTREL_BARE_WINDOW) {
    console.log(`building the application and the bare window in ${BUILD} …`);
    execFileSync('cmake', ['-S', ROOT, '-B', BUILD, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release', '-DOSTREL_SANITIZE=OFF',
      '-DOSTREL_TESTS=OFF', '-DOSTREL_BENCH=ON', '-DOSTREL_WEB=ON'], { stdio: ['ignore', 'ignore', 'inherit'] });
    execFileSync('cmake', ['--build', BUILD, '--target', 'ostrel', 'ostrel_bare_window'], { stdio: ['ignore', 'ignore', 'inherit'] });
  }
  for (const p of [app, bare]) if (!existsSync(p)) throw new Error(`missing ${p}`);
  return { app, bare };
}

/** Resident set of pid and all its descendants, in KiB. */
function treeRssKiB(pid) {
  let total = 0;
  for (const p of processTree(pid).keys()) {
    try {
      const m = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${p}/status`, 'utf8'));
      if (m) total += Number(m[1]);
    } catch {}
  }
  return total;
}

async function startOnce(program) {
  const spawnedAt = Date.now();
  const { child, home, port } = await startInNewHome(program);
  let peak = 0;
  const sampler = setInterval(() => (peak = Math.max(peak, treeRssKiB(child.pid))), 10);
  try {
    let browser;
    for (const deadline = Date.now() + 60_000; !browser; ) {
      try {
        browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`, { noDefaults: true });
      } catch (error) {
        if (Date.now() > deadline) throw error;
        await new Promise((r) => setTimeout(r, 50));
      }
    }
    let page;
    while (!(page = browser.contexts().flatMap((c) => c.pages()).find((p) => p.url().startsWith('ostrel://')))) {
      await new Promise((r) => setTimeout(r, 20));
    }
    const timing = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const read = () => {
            const nav = performance.getEntriesByType('navigation')[0];
            const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-paint');
            if (!nav || !paint || document.readyState !== 'complete') return setTimeout(read, 20);
            resolve({ origin: performance.timeOrigin, script: nav.domInteractive, paint: paint.startTime });
          };
          read();
        }),
    );
    // Let the page settle so the memory peak includes its first work.
    await new Promise((r) => setTimeout(r, 1000));
    await browser.close();
    return {
      script: timing.origin + timing.script - spawnedAt,
      paint: timing.origin + timing.paint - spawnedAt,
      peakMiB: peak / 1024,
    };
  } finally {
    clearInterval(sampler);
    child.kill('SIGTERM');
    await new Promise((r) => child.once('exit', r));
    rmSync(home, { recursive: true, force: true });
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

if (!process.env.DISPLAY) {
  console.error('startup.mjs needs an X display: run it under scripts/with-test-env');
  process.exit(1);
}
const { app, bare } = programs();
const results = { app: [], bare: [] };
// One warm-up start each, so the first measured start does not pay for a cold disk cache.
console.log("warm-up …");
await startOnce(bare);
await startOnce(app);
for (let i = 0; i < RUNS; i++) {
  results.bare.push(await startOnce(bare));
  results.app.push(await startOnce(app));
}

const summary = (runs) => ({
  script: median(runs.map((r) => r.script)),
  paint: median(runs.map((r) => r.paint)),
  peakMiB: median(runs.map((r) => r.peakMiB)),
});
const a = summary(results.app);
const b = summary(results.bare);
const row = (name, s) =>
  `${name.padEnd(12)} ${s.script.toFixed(0).padStart(8)} ${s.paint.toFixed(0).padStart(8)} ${s.peakMiB.toFixed(0).padStart(10)}`;
console.log(`\nstart-up, median of ${RUNS} starts each (ms from spawn; MiB over the process tree)`);
console.log(`${''.padEnd(12)} ${'script'.padStart(8)} ${'paint'.padStart(8)} ${'peak MiB'.padStart(10)}`);
console.log(row('bare window', b));
console.log(row('application', a));
const ratio = (x, y) => (x / y).toFixed(2);
console.log(
  `${'ratio'.padEnd(12)} ${ratio(a.script, b.script).padStart(8)} ${ratio(a.paint, b.paint).padStart(8)} ${ratio(a.peakMiB, b.peakMiB).padStart(10)}`,
);
const within = a.paint <= b.paint * 1.15 && a.script <= b.script * 1.15;
console.log(`goal (at most 15 % more time than the bare window): ${within ? 'met' : 'not met'}`);
