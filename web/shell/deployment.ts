// Deployment values of the page, read once from the build's environment (web/.env).
// An empty value means "not configured".

/** The value when it is defined and not blank after trimming, else the fallback. */
export function envOrDefault(value: string | undefined, fallback: string): string {
  return value !== undefined && value.trim() !== '' ? value : fallback;
}

const env = import.meta.env;

/** The maker's web site, as an origin ("https://host"); empty when not configured. */
export const SITE_ORIGIN = envOrDefault(env.VITE_SITE_ORIGIN, '').trim().replace(/\/+$/, '');

/** The update server's endpoint; its host also serves the installer download. */
export const UPDATE_ENDPOINT = envOrDefault(env.VITE_UPDATE_ENDPOINT, '').trim();

/** The support e-mail address, shown as plain text and named in the contact-failed text. */
export const SUPPORT_ADDRESS = envOrDefault(env.VITE_SUPPORT_ADDRESS, '').trim();
