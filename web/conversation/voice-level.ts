/** What the provider needs of a remote audio track. */
export interface AudioTrackSource {
  readonly mediaStreamTrack: MediaStreamTrack;
}

const SAMPLES = 2048;
/** Speech rarely gets near full scale; this gain makes ordinary voices open the mouth. */
const LEVEL_GAIN = 20;

export interface VoiceLevelOptions {
  createAudioContext?: () => AudioContext;
}

/** The loudness of the newest remote audio track, 0 to 1, read once per animation frame. */
export class VoiceLevelProvider {
  private audioCtx_: AudioContext | null = null;
  private source_: MediaStreamAudioSourceNode | null = null;
  private analyser_: AnalyserNode | null = null;
  private waveform_: Float32Array<ArrayBuffer> | null = null;
  private parameter_ = 0;
  private readonly createAudioContext_: () => AudioContext;

  constructor(options: VoiceLevelOptions = {}) {
    this.createAudioContext_ = options.createAudioContext ?? (() => new AudioContext());
  }

  async setTrack(track: AudioTrackSource): Promise<void> {
    this.audioCtx_ ??= this.createAudioContext_();
    const context = this.audioCtx_;
    if (context.state === 'suspended') await context.resume();
    const source = context.createMediaStreamSource(new MediaStream([track.mediaStreamTrack]));
    const analyser = context.createAnalyser();
    analyser.fftSize = SAMPLES;
    // The analyser feeds nothing: the track's media element plays the sound.
    source.connect(analyser);
    this.source_?.disconnect();
    this.source_ = source;
    this.analyser_ = analyser;
    this.waveform_ = new Float32Array(SAMPLES);
  }

  /** Measures the current level; false while there is no track. The elapsed time is not needed. */
  update(_seconds: number): boolean {
    if (this.analyser_ === null || this.waveform_ === null) return false;
    const waveform = this.waveform_;
    this.analyser_.getFloatTimeDomainData(waveform);
    let sum = 0;
    for (let i = 0; i < waveform.length; i += 1) {
      const sample = waveform[i] as number;
      sum += sample * sample;
    }
    this.parameter_ = Math.min(1, LEVEL_GAIN * Math.sqrt(sum / waveform.length));
    return true;
  }

  getParameter(): number {
    return this.parameter_;
  }
}
