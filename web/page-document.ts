// The page document lives in public/ beside the other files served as they are. This plugin makes
// it the build's entry (written to dist/index.html, with the hashed bundle names filled in) and
// serves it through the development server's HTML transform.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';

const DOCUMENT = join(dirname(fileURLToPath(import.meta.url)), 'public', 'index.html');

export function pageDocument(): Plugin {
  return {
    name: 'ostrel-page-document',
    config() {
      return { build: { rollupOptions: { input: DOCUMENT } } };
    },
    generateBundle: {
      // After Vite's own HTML step has emitted the document under its path below the root.
      order: 'post',
      handler(_options, bundle) {
        const output = bundle['public/index.html'];
        if (output === undefined || output.type !== 'asset') return;
        delete bundle['public/index.html'];
        this.emitFile({ type: 'asset', fileName: 'index.html', source: output.source });
      },
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const path = (req.url ?? '/').split('?')[0];
        if (path !== '/' && path !== '/index.html') {
          next();
          return;
        }
        server
          .transformIndexHtml('/index.html', readFileSync(DOCUMENT, 'utf8'), req.originalUrl)
          .then((html) => {
            res.setHeader('Content-Type', 'text/html; charset=utf-8');
            res.end(html);
          })
          .catch(next);
      });
    },
  };
}
