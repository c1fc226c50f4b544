// The conversation screen: the conversation controls with their settings panel (web/conversation),
// with the screen-sharing texts of web/screen.
import { ConversationControls } from '../conversation/view/ConversationControls';
import { describeScreenShare } from '../screen/share-texts';
import type { ViewStore } from '../shell/view-state';

export function ConversationScreen({ store }: { store: ViewStore }) {
  return <ConversationControls store={store} describeScreenShare={describeScreenShare} />;
}
