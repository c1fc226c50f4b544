// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { developmentPolicy, originOf } from './dev-csp';

describe('development policy', () => {
  it('admits the configured peers and the local development servers', () => {
    const policy = developmentPolicy({
      VITE_COGNITO_REGION: 'eu-west-1',
      VITE_COGNITO_DOMAIN: 'auth.example',
      VITE_BACKEND_API_BASE: 'https://api.example/v1/',
      VITE_LIVEKIT_CLOUD_DOMAIN: 'rooms.example',
    });
    expect(policy).toContain(
      "connect-src 'self' ipc: https://cognito-idp.eu-west-1.amazonaws.com https://auth.example https://api.example " +
        'wss://*.rooms.example https://*.rooms.example http://localhost:3000 http://localhost:3001 ws://localhost:* http://localhost:*;',
    );
    expect(policy).toContain("script-src 'self' 'wasm-unsafe-eval' 'unsafe-inline';");
  });

  it('leaves unconfigured peers out', () => {
    const policy = developmentPolicy({});
    expect(policy).toContain("connect-src 'self' ipc: http://localhost:3000");
    expect(policy).not.toContain('{{');
  });

  it('refuses deployment values that would carry policy syntax', () => {
    expect(() => originOf("https://api.example; script-src 'unsafe-eval'")).toThrow();
    expect(() => developmentPolicy({ VITE_LIVEKIT_CLOUD_DOMAIN: 'rooms.example *' })).toThrow();
  });
});
