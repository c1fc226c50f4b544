#!/usr/bin/env node
// Redaction time per megabyte of text, on the long runs that a backtracking matcher takes
// quadratic time over and on an ordinary log line repeated. Each text is measured at two sizes:
// a linear redaction gives about the same time per megabyte at both.
//
//   node bench/redaction.mjs [--runs N]
//
// Prints, per text and size, the median over the runs in milliseconds per megabyte (10^6
// characters; every text here is ASCII, so characters and bytes agree). Goal: under 50 ms per MB.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { performance } from 'node:perf_hooks';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
const ts = createRequire(join(ROOT, 'web', 'package.json'))('typescript');

const args = process.argv.slice(2);
const RUNS = Number(args[args.indexOf('--runs') + 1]) || 15;

// The module imports nothing, so its plain JavaScript form loads on its own.
const source = readFileSync(join(ROOT, 'web', 'shell', 'redaction.ts'), 'utf8');
const { outputText } = ts.transpileModule(source, {
  compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
});
const { redactLogText } = await import(`data:text/javascript;base64,${Buffer.from(outputText).toString('base64')}`);

// Each maker gives a text of about `size` characters.
const TEXTS = [
  ["'a' x N", (size) => 'a'.repeat(size)],
  ["'a.' x N + '@'", (size) => `${'a.'.repeat(size / 2)}@`],
  ["'x@' + 'a.' x N", (size) => `x@${'a.'.repeat(size / 2)}`],
  ["'eyJ' + 'a' x N", (size) => `eyJ${'a'.repeat(size)}`],
  ["'-eyJa' x N", (size) => '-eyJa'.repeat(size / 5)],
  ['unclosed "password" of escapes', (size) => `{"password":"${'\\a'.repeat(size / 2)}`],
  [
    'a log line with secrets, repeated',
    (size) => {
      const line =
        'GET /cb?code=abc&state=x user a.b@mail.example.org Bearer eyJh.eyJz.sig {"password":"p\\"w"} ok\n';
      return line.repeat(Math.ceil(size / line.length));
    },
  ],
];
const SIZES = [200_000, 1_000_000];

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

console.log(`redaction, median of ${RUNS} runs, ms per MB`);
console.log(`${'text'.padEnd(36)}${SIZES.map((s) => `${s / 1000}k chars`.padStart(16)).join('')}`);
let worst = 0;
for (const [name, make] of TEXTS) {
  const cells = [];
  for (const size of SIZES) {
    const text = make(size);
    redactLogText(text); // warm-up
    const times = [];
    for (let run = 0; run < RUNS; run++) {
      const start = performance.now();
      redactLogText(text);
      times.push(performance.now() - start);
    }
    const perMb = median(times) / (text.length / 1e6);
    worst = Math.max(worst, perMb);
    cells.push(perMb.toFixed(2).padStart(16));
  }
  console.log(`${name.padEnd(36)}${cells.join('')}`);
}
console.log(`worst: ${worst.toFixed(2)} ms per MB (goal: under 50)`);
