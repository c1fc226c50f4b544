import type { SiteLinkKey } from '../../shell/site-links';
import type { TextKey } from '../../shell/texts';

/** The text of the status line's link button, by link key. */
export const LINK_TEXT_KEYS: Readonly<Record<SiteLinkKey, TextKey>> = {
  pricing: 'links.seePlans',
  planSignup: 'links.choosePlan',
  signup: 'login.signup',
  account: 'links.openAccount',
  download: 'links.download',
  safety: 'links.safety',
  privacy: 'links.privacy',
  terms: 'links.terms',
  healthData: 'links.healthData',
  report: 'links.report',
};
