import { describe, expect, it } from 'vitest';
import { VoiceLevelProvider } from './voice-level';

/** An audio context whose analyser replays a fixed waveform. */
function fakeContext(samples: (i: number) => number, state: AudioContextState = 'running') {
  const context = {
    state,
    resumed: 0,
    analysers: [] as Array<{ fftSize: number }>,
    async resume() {
      context.resumed += 1;
      context.state = 'running';
    },
    createMediaStreamSource: () => ({ connect() {}, disconnect() {} }),
    createAnalyser() {
      const analyser = {
        fftSize: 0,
        getFloatTimeDomainData(target: Float32Array) {
          for (let i = 0; i < target.length; i += 1) target[i] = samples(i);
        },
      };
      context.analysers.push(analyser);
      return analyser;
    },
  };
  return context;
}

const track = { mediaStreamTrack: {} as MediaStreamTrack };

async function levelOf(samples: (i: number) => number): Promise<number> {
  const provider = new VoiceLevelProvider({ createAudioContext: () => fakeContext(samples) as unknown as AudioContext });
  await provider.setTrack(track);
  expect(provider.update(1 / 60)).toBe(true);
  return provider.getParameter();
}

describe('VoiceLevelProvider', () => {
  it('is 0 and computes nothing before a track', () => {
    const provider = new VoiceLevelProvider({
      createAudioContext: () => {
        throw new Error('not yet');
      },
    });
    expect(provider.update(0.016)).toBe(false);
    expect(provider.getParameter()).toBe(0);
  });

  it.each<[string, (i: number) => number, number]>([
    ['silence', () => 0, 0],
    ['full-scale square wave', (i) => (i % 2 === 0 ? 1 : -1), 1],
    ['root mean square of 0.025', (i) => (i % 2 === 0 ? 0.025 : -0.025), 0.5],
    ['loud speech is capped at 1', (i) => Math.sin(i / 10) * 0.5, 1],
  ])('%s', async (_name, samples, level) => {
    expect(await levelOf(samples)).toBeCloseTo(level, 6);
  });

  it('makes one context, resumes it when suspended, and measures the newest track', async () => {
    let made = 0;
    const context = fakeContext(() => 0, 'suspended');
    const provider = new VoiceLevelProvider({
      createAudioContext: () => {
        made += 1;
        return context as unknown as AudioContext;
      },
    });
    await provider.setTrack(track);
    await provider.setTrack(track);
    expect(made).toBe(1);
    expect(context.resumed).toBe(1);
    expect(context.analysers.map((a) => a.fftSize)).toEqual([2048, 2048]);
  });
});
