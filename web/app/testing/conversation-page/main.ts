// Entry of the conversation test page: the page's own bootstrap over a fake room, with sign-in
// accepting anyone. `?api=` names the backend stand-in; without it the page has no backend.
// Tests drive the room through `window.ostrelTest`.
import '../../../shell/style.css';

import { ParticipantKind, Track } from 'livekit-client';
import { bootstrap } from '../../bootstrap';
import type { MainView } from '../../main-view';
import { conversationFactories } from '../../../conversation/factories';
import { VoiceLevelProvider } from '../../../conversation/voice-level';
import { FakeRoom, FakeTrack } from '../../../conversation/testing/fake-room';
import { signInOverrides } from '../page-fakes';

const room = new FakeRoom();
let voice: VoiceLevelProvider | null = null;
// Held so that the agent's tone keeps playing for the whole test.
let tone: OscillatorNode | null = null;

const controls = {
  room,
  joinAgent: (identity = 'agent') => void room.joinAgent(identity),
  joinGuest: (identity = 'guest') => void room.join(identity, ParticipantKind.STANDARD),
  leave: (identity: string) => room.leave(identity),
  send: (payload: unknown, from: string | undefined) => room.send(payload, from),
  microphoneOn: () => room.localParticipant.isMicrophoneEnabled,
  /** The agent starts talking: a steady tone published as its audio track. */
  agentSpeaks(identity = 'agent', gain = 0.5): void {
    const context = new AudioContext();
    tone = context.createOscillator();
    const level = context.createGain();
    level.gain.value = gain;
    const destination = context.createMediaStreamDestination();
    tone.connect(level).connect(destination);
    tone.start();
    const [track] = destination.stream.getAudioTracks();
    if (track === undefined) throw new Error('no audio track');
    room.publishTrack(new FakeTrack(Track.Kind.Audio, track), identity);
  },
  /** The mouth's input: one measurement, as one animation frame would take it. */
  voiceLevel(): number {
    voice?.update(1 / 60);
    return voice?.getParameter() ?? 0;
  },
  voiceProvider: () => voice,
  /** The page's view, for putting it into the states only the host brings (chrome, banner, support). */
  view: null as MainView | null,
};
(window as unknown as { ostrelTest: typeof controls }).ostrelTest = controls;

const apiBase = new URLSearchParams(location.search).get('api') ?? '';
const conversation = conversationFactories({ room: () => room, apiBase });
const page = await bootstrap({
  ...conversation,
  voiceLevelProvider: () => (voice = new VoiceLevelProvider()),
  ...signInOverrides(),
});
controls.view = page.view;
