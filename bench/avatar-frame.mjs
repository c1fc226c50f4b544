#!/usr/bin/env node
// Avatar frame cost in Debian's Chromium with software WebGL (SwiftShader), on the avatar
// harness page (web/avatar/harness.html) served by Vite's development server:
//  - per-frame cost of update plus draw at 800 x 600 (goal: at most 4 ms): median and 90th
//    percentile over a few seconds, as the time to issue the frame's work and as the time until
//    the GPU has finished it (a one-pixel read forces completion); then the same with the model
//    left out (clear only), which shows the fixed cost of a frame and of the read;
//  - JavaScript heap over a minute of frames (goal: no growth), after forced collections.
//
//   node bench/avatar-frame.mjs [--seconds N] [--heap-seconds N] [--size WxH]
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
const WEB = join(ROOT, 'web');
const { chromium } = createRequire(join(WEB, 'package.json'))('playwright-core');
const { createServer } = await import(pathToFileURL(join(WEB, 'node_modules', 'vite', 'dist', 'node', 'index.js')).href);

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const SECONDS = Number(option('--seconds', 5));
const HEAP_SECONDS = Number(option('--heap-seconds', 60));
const [WIDTH, HEIGHT] = option('--size', '800x600').split('x').map(Number);

const server = await createServer({
  root: WEB,
  configFile: join(WEB, 'vite.config.ts'),
  logLevel: 'error',
  server: { host: '127.0.0.1', port: 0, hmr: false },
});
await server.listen();
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
    '--enable-precise-memory-info', '--js-flags=--expose-gc'],
});

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
};

try {
  const page = await browser.newPage({ viewport: { width: WIDTH, height: HEIGHT }, deviceScaleFactor: 1 });
  await page.goto(`${server.resolvedUrls.local[0]}avatar/harness.html`);
  await page.waitForFunction(() => window.avatarHarness?.isReady(), null, { timeout: 60_000 });
  // Let the loading settle (mipmaps, shader compilation) before measuring.
  await page.waitForTimeout(1000);

  const measure = (withModel) => page.evaluate(async ([seconds, withModel]) => {
    const manager = (await import('/avatar/avatar-manager.ts')).AvatarManager.getInstance();
    const context = manager.getGraphicsContext();
    const gl = context.getGLManager().getGL();
    const original = context.update.bind(context);
    const live2D = context.getLive2DManager();
    const onUpdate = live2D.onUpdate;
    if (!withModel) live2D.onUpdate = () => {};
    const issued = [];
    const finished = [];
    const pixel = new Uint8Array(4);
    context.update = () => {
      const start = performance.now();
      original();
      issued.push(performance.now() - start);
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      finished.push(performance.now() - start);
    };
    window.avatarHarness.setLevel(0.5);
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    context.update = original;
    live2D.onUpdate = onUpdate;
    return { issued, finished };
  }, [SECONDS, withModel]);

  const frames = await measure(true);
  const empty = await measure(false);
  const ms = (values, p) => percentile(values, p).toFixed(2);
  console.log(`avatar frame at ${WIDTH} x ${HEIGHT}, SwiftShader, ${frames.issued.length} frames over ${SECONDS} s`);
  console.log(`  update + draw issued:   median ${ms(frames.issued, 50)} ms, p90 ${ms(frames.issued, 90)} ms`);
  console.log(`  update + draw finished: median ${ms(frames.finished, 50)} ms, p90 ${ms(frames.finished, 90)} ms (goal 4 ms)`);
  console.log(`  clear only, finished:   median ${ms(empty.finished, 50)} ms, p90 ${ms(empty.finished, 90)} ms (${empty.finished.length} frames)`);

  const heap = () =>
    page.evaluate(() => {
      window.gc?.();
      return performance.memory.usedJSHeapSize;
    });
  const before = await heap();
  const samples = [before];
  for (let t = 0; t < HEAP_SECONDS; t += 10) {
    await page.waitForTimeout(Math.min(10, HEAP_SECONDS - t) * 1000);
    samples.push(await heap());
  }
  const after = samples[samples.length - 1];
  const kib = (n) => (n / 1024).toFixed(0);
  console.log(`  JS heap over ${HEAP_SECONDS} s: ${kib(before)} KiB -> ${kib(after)} KiB (${after >= before ? '+' : ''}${kib(after - before)} KiB); samples ${samples.map(kib).join(', ')} KiB`);
} finally {
  await browser.close();
  await server.close();
}
