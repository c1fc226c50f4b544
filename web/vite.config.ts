import { defineConfig } from 'vite';
import preact from '@preact/preset-vite';
import { devCsp } from './dev-csp';

// The host's engine is Chromium 102.
export default defineConfig({
  plugins: [preact(), devCsp()],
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
  },
});
