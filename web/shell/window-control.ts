// The page's own window: the shell's built-in window commands, each sent with the window's label.
import { currentWindow, invokeCommand } from './bridge';
import type { ResizeDirection } from './contracts/commands';

export interface WindowControl {
  isAvailable(): boolean;
  setAlwaysOnTop(flag: boolean): Promise<void>;
  startDragging(): Promise<void>;
  startResizeDragging(direction: ResizeDirection): Promise<void>;
  minimize(): Promise<void>;
  close(): Promise<void>;
}

export class HostWindowControl implements WindowControl {
  isAvailable(): boolean {
    return true;
  }
  async setAlwaysOnTop(flag: boolean): Promise<void> {
    await invokeCommand('plugin:window|set_always_on_top', { label: currentWindow().label, value: flag });
  }
  async startDragging(): Promise<void> {
    await invokeCommand('plugin:window|start_dragging', { label: currentWindow().label });
  }
  async startResizeDragging(direction: ResizeDirection): Promise<void> {
    await invokeCommand('plugin:window|start_resize_dragging', { label: currentWindow().label, value: direction });
  }
  async minimize(): Promise<void> {
    await invokeCommand('plugin:window|minimize', { label: currentWindow().label });
  }
  async close(): Promise<void> {
    await invokeCommand('plugin:window|close', { label: currentWindow().label });
  }
}

export class BrowserWindowControl implements WindowControl {
  isAvailable(): boolean {
    return false;
  }
  setAlwaysOnTop(_flag: boolean): Promise<void> {
    return Promise.resolve();
  }
  startDragging(): Promise<void> {
    return Promise.resolve();
  }
  startResizeDragging(_direction: ResizeDirection): Promise<void> {
    return Promise.resolve();
  }
  minimize(): Promise<void> {
    return Promise.resolve();
  }
  close(): Promise<void> {
    return Promise.resolve();
  }
}
