/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import preact from '@preact/preset-vite';
import { devCsp } from './dev-csp';
import { pageDocument } from './page-document';

// The host's engine is Chromium 102.
export default defineConfig({
  plugins: [preact(), devCsp(), pageDocument()],
  publicDir: 'public',
  build: {
    target: 'chrome102',
    outDir: 'dist',
    emptyOutDir: true,
    sourcemap: false,
  },
  test: {
    environment: 'happy-dom',
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules/**', 'dist/**'],
    // Unit tests run as a build with a support address; tests without one pass it as empty.
    env: { VITE_SUPPORT_ADDRESS: 'support@ostrel.test' },
  },
});
