// The development server's page runs under the development content security policy of
// config/csp.json, with the peers filled in from this build's VITE_* values. (The host injects the
// production policy into the pages it serves itself.)
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';

type Directives = Record<string, string | string[]>;

const POLICY_FILE = join(dirname(fileURLToPath(import.meta.url)), '..', 'config', 'csp.json');

/**
 * "scheme://host[:port]" of an http(s)/ws(s) address, or of a bare host name (taken as https);
 * "" when empty; throws on anything else.
 */
export function originOf(address: string): string {
  let text = address.trim();
  if (text === '') return '';
  if (/^[A-Za-z0-9.-]+$/.test(text)) text = `https://${text}`;
  const match = /^(https?|wss?):\/\/([A-Za-z0-9.:[\]-]+)(?:[/?#].*)?$/.exec(text);
  if (match === null) throw new Error(`not a plain http(s) or ws(s) address: ${text}`);
  return `${match[1]!.toLowerCase()}://${match[2]!.toLowerCase()}`;
}

function domainOf(name: string): string {
  const text = name.trim();
  if (text === '') return '';
  if (!/^[A-Za-z0-9.-]+$/.test(text)) throw new Error(`not a domain name: ${text}`);
  return text.toLowerCase();
}

/** The placeholders of config/csp.json from the page's deployment values. */
function placeholdersFromEnv(env: Record<string, string | undefined>): Record<string, string> {
  const region = domainOf(env.VITE_COGNITO_REGION ?? '');
  const endpoint = originOf(env.VITE_COGNITO_ENDPOINT ?? '');
  return {
    COGNITO_ENDPOINT: endpoint !== '' ? endpoint : region !== '' ? `https://cognito-idp.${region}.amazonaws.com` : '',
    COGNITO_DOMAIN: originOf(env.VITE_COGNITO_DOMAIN ?? ''),
    COGNITO_DOMAIN_STAGING: '',
    BACKEND_API: originOf(env.VITE_BACKEND_API_BASE ?? ''),
    BACKEND_API_STAGING: '',
    LIVEKIT_CLOUD_DOMAIN: domainOf(env.VITE_LIVEKIT_CLOUD_DOMAIN ?? ''),
  };
}

/** Policy text; a source whose placeholder has no value is left out, as the host does. */
function policyText(directives: Directives, values: Record<string, string>): string {
  return Object.entries(directives)
    .map(([name, sources]) => {
      const kept: string[] = [];
      for (const source of Array.isArray(sources) ? sources : [sources]) {
        let empty = false;
        const filled = source.replace(/\{\{([A-Z_]+)\}\}/g, (_all, key: string) => {
          const value = values[key];
          if (value === undefined) throw new Error(`unknown placeholder {{${key}}}`);
          if (value === '') empty = true;
          return value;
        });
        if (!empty) kept.push(filled);
      }
      return [name, ...kept].join(' ');
    })
    .join('; ');
}

export function developmentPolicy(env: Record<string, string | undefined>): string {
  const data = JSON.parse(readFileSync(POLICY_FILE, 'utf8')) as { development: Directives };
  return policyText(data.development, placeholdersFromEnv(env));
}

export function devCsp(): Plugin {
  let env: Record<string, string | undefined> = {};
  return {
    name: 'ostrel-dev-csp',
    apply: 'serve',
    configResolved(config) {
      env = config.env as Record<string, string | undefined>;
    },
    transformIndexHtml: {
      order: 'pre',
      // Worked out per page so that test runs, which serve no page, never read the policy.
      handler: () => [
        {
          tag: 'meta',
          attrs: { 'http-equiv': 'Content-Security-Policy', content: developmentPolicy(env) },
          injectTo: 'head-prepend',
        },
      ],
    },
  };
}
