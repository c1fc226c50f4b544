// Build of the conversation test page: the real page document and bootstrap, with the room and the
// identity service replaced by fakes. Output goes to web/dist-e2e and never into the shipped page.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import preact from '@preact/preset-vite';
import { defineConfig, type Plugin } from 'vite';

const here = dirname(fileURLToPath(import.meta.url));
const web = join(here, '..', '..', '..');
const PAGE_ENTRY = '/app/main.ts';
const TEST_ENTRY = '/app/testing/conversation-page/main.ts';

/** The shipped page document, pointing at the test entry instead of the page's own. */
function testPageDocument(): Plugin {
  return {
    name: 'ostrel-conversation-test-page',
    transformIndexHtml: {
      order: 'pre',
      handler() {
        const html = readFileSync(join(web, 'public', 'index.html'), 'utf8');
        if (!html.includes(PAGE_ENTRY)) throw new Error(`the page document no longer loads ${PAGE_ENTRY}`);
        return html.replace(PAGE_ENTRY, TEST_ENTRY);
      },
    },
  };
}

export default defineConfig({
  root: web,
  envDir: web,
  plugins: [preact(), testPageDocument()],
  publicDir: join(web, 'public'),
  build: {
    target: 'chrome102',
    outDir: join(web, 'dist-e2e'),
    emptyOutDir: true,
    rollupOptions: { input: join(here, 'page.html') },
  },
});
