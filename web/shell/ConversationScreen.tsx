// The conversation screen: the conversation controls with their settings panel (web/conversation).
import { ConversationControls } from '../conversation/view/ConversationControls';
import type { ViewStore } from './view-state';

export function ConversationScreen({ store }: { store: ViewStore }) {
  return <ConversationControls store={store} />;
}
