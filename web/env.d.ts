/// <reference types="vite/client" />

// Deployment values of the page (web/.env, overridden by the environment at build time).
// Empty means "not configured".
interface ImportMetaEnv {
  readonly VITE_BACKEND_API_BASE: string;
  readonly VITE_COGNITO_REGION: string;
  readonly VITE_COGNITO_CLIENT_ID: string;
  readonly VITE_COGNITO_DOMAIN: string;
  readonly VITE_COGNITO_ENDPOINT: string;
  readonly VITE_LIVEKIT_CLOUD_DOMAIN: string;
  readonly VITE_UPDATE_ENDPOINT: string;
  readonly VITE_SITE_ORIGIN: string;
  readonly VITE_SUPPORT_ADDRESS: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
