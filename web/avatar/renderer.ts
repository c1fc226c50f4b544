// The avatar's renderer (manager, graphics context, rig and model), which the page loads in its
// own chunk: the sign-in form never needs it.
export { AvatarManager } from './avatar-manager';
export { OstrelGraphicsContext } from './graphics-context';
