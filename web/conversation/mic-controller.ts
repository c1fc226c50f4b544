import { textRef, withDetail, type TextRef } from '../shell/texts';

/** The part of the view the microphone controller drives. */
export interface MicView {
  setMicButtonText(text: TextRef): void;
  setMicButtonDisabled(disabled: boolean): void;
  setMicNoticeVisible(visible: boolean): void;
  setOnMicToggle(handler: () => void): void;
  setOnMicNoticeAccept(handler: () => void): void;
  setOnMicNoticeDecline(handler: () => void): void;
}

export interface MicRoom {
  getIsMicrophoneEnabled(): boolean;
  setMicrophoneEnabled(enabled: boolean): Promise<void>;
}

export interface MicNotice {
  /** A stored acceptance of the current notice version exists. */
  accepted: boolean;
  /** Stores an acceptance of the current version; does not wait, logs its own failure. */
  save(): void;
}

export interface MicController {
  setInSession(flag: boolean): void;
}

/**
 * The microphone stays off until the user accepts the notice and turns it on; once wanted, every
 * later session turns it on again by itself.
 */
export function createMicController(view: MicView, room: MicRoom, notice: MicNotice): MicController {
  let wanted = false;
  let inSession = false;
  let accepted = notice.accepted;

  const switchTo = async (enabled: boolean): Promise<void> => {
    view.setMicButtonDisabled(true);
    try {
      await room.setMicrophoneEnabled(enabled);
      wanted = room.getIsMicrophoneEnabled();
      view.setMicButtonText(textRef(wanted ? 'conversation.mic.turnOff' : 'conversation.mic.turnOn'));
    } catch (error) {
      view.setMicButtonText(withDetail(textRef('conversation.mic.error'), error));
    } finally {
      view.setMicButtonDisabled(!inSession);
    }
  };

  view.setMicButtonDisabled(true);
  view.setOnMicToggle(() => {
    if (!inSession) return;
    const target = !room.getIsMicrophoneEnabled();
    if (target && !accepted) {
      view.setMicNoticeVisible(true);
      return;
    }
    void switchTo(target);
  });
  view.setOnMicNoticeAccept(() => {
    accepted = true;
    notice.save();
    view.setMicNoticeVisible(false);
    if (inSession) void switchTo(true);
    else wanted = true;
  });
  view.setOnMicNoticeDecline(() => view.setMicNoticeVisible(false));

  return {
    setInSession(flag) {
      if (flag === inSession) return;
      inSession = flag;
      view.setMicButtonDisabled(!flag);
      if (flag && wanted) void switchTo(true);
    },
  };
}
