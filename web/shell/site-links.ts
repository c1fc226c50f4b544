// The maker's pages and the installer download, named by key everywhere else in the page.
import { SITE_ORIGIN, UPDATE_ENDPOINT } from './deployment';

export type SiteLinkKey =
  'pricing' | 'planSignup' | 'signup' | 'account' | 'safety' | 'privacy' | 'terms' | 'healthData' | 'report' | 'download';

type LinkHost = 'site' | 'updates';

const LINK_TARGETS: { readonly [K in SiteLinkKey]: readonly [LinkHost, string] } = {
  pricing: ['site', '/pricing'],
  planSignup: ['site', '/signup?from=app'],
  signup: ['site', '/signup?from=app'],
  account: ['site', '/account'],
  safety: ['site', '/safety'],
  privacy: ['site', '/privacy'],
  terms: ['site', '/terms'],
  healthData: ['site', '/consumer-health-data'],
  report: ['site', '/safety#reporting-a-problem'],
  download: ['updates', '/desktop/windows/Ostrel_latest_x64-setup.exe'],
};

/** The link key that the conversation outcomes attach to plan and credit failures. */
export const PLAN_LINK: SiteLinkKey = 'planSignup';

/** The https host of a configured address, or null when it is missing or not https. */
function httpsHost(address: string): string | null {
  if (address === '') return null;
  try {
    const url = new URL(address.includes('://') ? address : `https://${address}`);
    return url.protocol === 'https:' && url.host !== '' ? url.host : null;
  } catch {
    return null;
  }
}

export interface LinkHosts {
  site: string;
  updates: string;
}

/** Every link's address for the given deployment; keys whose host is not configured are absent. */
export function buildSiteLinks(hosts: LinkHosts): Partial<Record<SiteLinkKey, string>> {
  const siteHost = httpsHost(hosts.site);
  const updateHost = httpsHost(hosts.updates);
  const links: Partial<Record<SiteLinkKey, string>> = {};
  for (const [key, [which, path]] of Object.entries(LINK_TARGETS) as [SiteLinkKey, readonly [LinkHost, string]][]) {
    const host = which === 'site' ? siteHost : updateHost;
    if (host !== null) links[key] = `https://${host}${path}`;
  }
  return links;
}

/** Addresses of this build: every address has the scheme https. */
export const SITE_LINKS = buildSiteLinks({ site: SITE_ORIGIN, updates: UPDATE_ENDPOINT });
