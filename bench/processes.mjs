// What the benchmarks share about processes: a free loopback port to hand a program, a start of
// the application in folders of its own, and the processes of one tree read from /proc.
import { spawn } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

/**
 * Starts program with a new HOME and XDG folders (so nothing of the user's is read or changed) and
 * the DevTools protocol on a free port. The caller removes `home` when done.
 */
export async function startInNewHome(program) {
  const home = mkdtempSync(join(tmpdir(), 'ostrel-bench-'));
  const runtime = join(home, 'runtime');
  mkdirSync(runtime);
  chmodSync(runtime, 0o700);
  const port = await freePort();
  const child = spawn(program, [], {
    stdio: 'ignore',
    env: {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CACHE_HOME: join(home, 'cache'),
      XDG_RUNTIME_DIR: runtime,
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
      QTWEBENGINE_CHROMIUM_FLAGS: undefined,
    },
  });
  return { child, home, port };
}

/**
 * pid and all its descendants, each with the fields of its /proc/PID/stat that follow the command
 * name (so field N of stat is at index N - 3).
 */
export function processTree(pid) {
  const children = new Map();
  const stats = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const rest = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const ppid = Number(rest[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
      stats.set(Number(entry), rest);
    } catch {}
  }
  const tree = new Map();
  const stack = [pid];
  while (stack.length > 0) {
    const p = stack.pop();
    if (stats.has(p)) tree.set(p, stats.get(p));
    stack.push(...(children.get(p) ?? []));
  }
  return tree;
}
