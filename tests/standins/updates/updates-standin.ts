// Loopback stand-in for the update server: serves the update manifest and the package, signed
// with a minisign key made for this run (Ed25519 over BLAKE2b-512). No private key is ever stored.
import { createHash, generateKeyPairSync, randomBytes, sign, type KeyObject } from 'node:crypto';
import { createServer, type ServerResponse } from 'node:http';
import type { AddressInfo, Socket } from 'node:net';

export const MANIFEST_PATH = '/desktop/windows/latest.json';
export const PACKAGE_PATH = '/desktop/ostrel.package';
/** Where a flood gives up on a client that keeps reading: twice the package's cap. */
export const FLOOD_END = 1024 * 1024 * 1024;

/**
 * A hostile answer: "flood" sends an endless body without pause, as fast as the socket takes it;
 * "drip" announces a body and sends one byte of it every second.
 */
export type Stream = 'flood' | 'drip';

/** A minisign key pair of this run. */
export class MinisignKey {
  private readonly keyId_ = randomBytes(8);
  private readonly private_: KeyObject;
  private readonly public_: Buffer;

  constructor() {
    const { publicKey, privateKey } = generateKeyPairSync('ed25519');
    this.private_ = privateKey;
    const jwk = publicKey.export({ format: 'jwk' });
    this.public_ = Buffer.from(jwk.x ?? '', 'base64url');
  }

  /** The updater's setting: base64 of the public-key file's text. */
  publicKeySetting(): string {
    const raw = Buffer.concat([Buffer.from('Ed'), this.keyId_, this.public_]);
    const id = Buffer.from(this.keyId_).reverse().toString('hex').toUpperCase();
    return Buffer.from(`untrusted comment: minisign public key ${id}\n${raw.toString('base64')}\n`).toString('base64');
  }

  /** The manifest's signature: base64 of the signature file's text. */
  signature(data: Buffer, trustedComment = 'timestamp:1765000000\tfile:ostrel.package'): string {
    const hash = createHash('blake2b512').update(data).digest();
    const sig = sign(null, hash, this.private_);
    const raw = Buffer.concat([Buffer.from('ED'), this.keyId_, sig]);
    const global = sign(null, Buffer.concat([sig, Buffer.from(trustedComment)]), this.private_);
    const file =
      'untrusted comment: signature from minisign secret key\n' +
      `${raw.toString('base64')}\ntrusted comment: ${trustedComment}\n${global.toString('base64')}\n`;
    return Buffer.from(file).toString('base64');
  }
}

export interface Release {
  version: string;
  /** The bytes the server hands out as the package. */
  package: Buffer;
  /** The bytes the signature is made over; the package itself when absent. */
  signedBytes?: Buffer;
  notes?: string;
}

export interface UpdatesStandin {
  /** The manifest's address: the updater's endpoint. */
  readonly endpoint: string;
  readonly key: MinisignKey;
  /** Paths in the order they were asked for. */
  readonly requests: string[];
  /** What the server offers from now on; null answers 204 (nothing newer). */
  release: Release | null;
  /** Paths answered with a 302 to the given address instead. */
  readonly redirects: Map<string, string>;
  /** Paths answered with a hostile stream instead. */
  readonly streams: Map<string, Stream>;
  /** Body bytes of floods and drips handed to the socket so far. */
  readonly streamed: number;
  close(): Promise<void>;
}

export async function startUpdatesStandin(release: Release | null = null): Promise<UpdatesStandin> {
  const key = new MinisignKey();
  const requests: string[] = [];
  const sockets = new Set<Socket>();
  let base = '';

  const state = { release };
  const redirects = new Map<string, string>();
  const streams = new Map<string, Stream>();
  let streamed = 0;
  const send = (res: ServerResponse, status: number, type: string, body: Buffer | string): void => {
    res.writeHead(status, { 'Content-Type': type });
    res.end(body);
  };
  const flood = (res: ServerResponse): void => {
    res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
    const chunk = Buffer.alloc(64 * 1024, 0x20);
    const more = (): void => {
      while (!res.destroyed && streamed < FLOOD_END) {
        streamed += chunk.length;
        if (!res.write(chunk)) return void res.once('drain', more);
      }
      res.end();
    };
    more();
  };
  const drip = (res: ServerResponse): void => {
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': '100000' });
    const timer = setInterval(() => {
      streamed += 1;
      res.write(' ');
    }, 1000);
    res.on('close', () => clearInterval(timer));
  };
  const server = createServer((req, res) => {
    const path = req.url ?? '';
    requests.push(path);
    const current = state.release;
    const location = redirects.get(path);
    if (location !== undefined) {
      res.writeHead(302, { Location: location });
      return res.end();
    }
    const stream = streams.get(path);
    if (stream !== undefined) return stream === 'flood' ? flood(res) : drip(res);
    if (path === MANIFEST_PATH) {
      if (current === null) return send(res, 204, 'text/plain', '');
      const manifest = {
        version: current.version,
        notes: current.notes ?? `Ostrel ${current.version}`,
        pub_date: '2026-12-01T09:00:00Z',
        platforms: {
          'linux-x86_64': { url: base + PACKAGE_PATH, signature: key.signature(current.signedBytes ?? current.package) },
        },
      };
      return send(res, 200, 'application/json', JSON.stringify(manifest));
    }
    if (path === PACKAGE_PATH && current !== null) return send(res, 200, 'application/octet-stream', current.package);
    send(res, 404, 'text/plain', 'not found');
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;

  return {
    endpoint: base + MANIFEST_PATH,
    key,
    requests,
    redirects,
    streams,
    get streamed() {
      return streamed;
    },
    get release() {
      return state.release;
    },
    set release(value: Release | null) {
      state.release = value;
    },
    close: () =>
      new Promise<void>((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.close(() => resolve());
      }),
  };
}
