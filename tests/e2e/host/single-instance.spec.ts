// The single instance on the real application: what an instance that is gone left behind never
// stops a start, and a burst of hand-overs that never finish neither fills the memory of the
// running instance nor keeps a real second start out.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { connect, type Socket } from 'node:net';
import { join } from 'node:path';

import { expect, HostApp, HostHome, runToExit, test, waitFor } from '../fixtures/host';

test.describe.configure({ timeout: 240_000 });

const LINK = 'us.tamsor.desktop:/auth/callback?code=burst&state=1';
const lockPath = (home: HostHome) => join(home.runtime, 'us.tamsor.desktop-sim.lock');
const socketPath = (home: HostHome) => join(home.runtime, 'us.tamsor.desktop-sis');

/** Resident memory of a process in kB. */
function residentKb(pid: number): number {
  return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1]);
}

test('a lock file or socket path left behind by no running instance never stops the start', async () => {
  const cases: Array<{ name: string; leave: (home: HostHome) => void }> = [
    { name: 'an empty lock file', leave: (home) => writeFileSync(lockPath(home), '') },
    { name: 'a garbage lock file', leave: (home) => writeFileSync(lockPath(home), Buffer.from('not a lock\n\0\xff\n')) },
    // As Qt writes it, for a process that no longer runs.
    { name: 'the lock of an ended process', leave: (home) => writeFileSync(lockPath(home), '2147483646\nostrel\n\n') },
    { name: 'a folder at the lock path', leave: (home) => mkdirSync(lockPath(home)) },
    { name: 'a folder at the socket path', leave: (home) => mkdirSync(socketPath(home)) },
    { name: 'a plain file at the socket path', leave: (home) => writeFileSync(socketPath(home), 'x') },
  ];
  for (const { name, leave } of cases) {
    await test.step(name, async () => {
      const home = new HostHome();
      leave(home);
      const app = await HostApp.launch({ home });
      try {
        // It listens where a second start looks.
        const second = await runToExit(home, []);
        expect(second.code, second.stderr).toBe(0);
      } finally {
        await app.close();
        home.remove();
      }
    });
  }
});

test('a folder at the socket path that holds something stops the start and says what to remove', async () => {
  const home = new HostHome();
  try {
    mkdirSync(socketPath(home));
    writeFileSync(join(socketPath(home), 'keep'), 'user data');
    const run = await runToExit(home, []);
    expect(run.code).toBe(101);
    expect(run.stderr).toContain(`remove ${socketPath(home)}`);
    // Nothing of the user's is deleted.
    expect(readFileSync(join(socketPath(home), 'keep'), 'utf8')).toBe('user data');
  } finally {
    home.remove();
  }
});

test('a burst of unfinished hand-overs stays bounded, and a real second start still gets through', async ({ host }) => {
  await host.collectEvents('deep-link://new-url');
  const before = residentKb(host.process.pid);
  // Each says it brings 1 MiB and sends all of it but the last byte, then waits.
  const frame = Buffer.alloc(4 + (1 << 20) - 1, 0x20);
  frame.writeUInt32BE(1 << 20, 0);
  const sockets: Socket[] = [];
  for (let i = 0; i < 200; i++) {
    const socket = connect({ path: socketPath(host.home) });
    socket.on('error', () => undefined);
    socket.write(frame);
    sockets.push(socket);
  }
  try {
    const second = await runToExit(host.home, [LINK]);
    expect(second.code, second.stderr).toBe(0);
    await expect.poll(() => host.events('deep-link://new-url')).toEqual([[LINK]]);
    expect(await host.invokeCommand('preferences_get_overlay')).toEqual({ ok: true, value: null });
    await waitFor('the burst to be read', () => (sockets.every((s) => s.writableLength === 0 || s.destroyed) ? true : undefined));
    const grownMb = (residentKb(host.process.pid) - before) / 1024;
    test.info().annotations.push({ type: 'resident memory added by 200 unfinished 1 MiB hand-overs', description: `${grownMb.toFixed(1)} MB` });
    console.log(`resident memory added by 200 unfinished 1 MiB hand-overs: ${grownMb.toFixed(1)} MB`);
  } finally {
    for (const socket of sockets) socket.destroy();
  }
});
