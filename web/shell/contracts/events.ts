// Every host event the page listens to: name → payload. `listenEvent` takes its types from here,
// so a wrong name or a wrong use of a payload fails type-checking. The capture events come from
// the host's capture worker; "deep-link://new-url" from the shell's deep-link plug-in.
import type { CaptureStateEvent, FrameFailedEvent, FrameReadyEvent } from './screen';

export interface HostEvents {
  'ostrel://capture-state': CaptureStateEvent;
  'ostrel://frame-ready': FrameReadyEvent;
  'ostrel://frame-failed': FrameFailedEvent;
  /** The links the running application was opened with, a second start's included. */
  'deep-link://new-url': string[];
}

export type HostEventName = keyof HostEvents;
export type EventPayload<K extends HostEventName> = HostEvents[K];
