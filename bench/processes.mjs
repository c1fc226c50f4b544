// What the benchmarks share about processes: a free loopback port to hand a program, and the
// processes of one tree read from /proc.
import { readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';

export async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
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
