import { CubismFramework } from './cubism-framework';
import type { CubismIdHandle } from './id-manager';
import type { CubismModel } from './rig/cubism-model';

// Reader and simulation of a physics file (physics3.json field names). Each setting is a
// pendulum chain: its inputs move the root sideways and tilt the pull of gravity, the chain
// swings behind, and the angles of its segments become output parameter values.

interface Vec {
  x: number;
  y: number;
}

interface Range3 {
  Minimum: number;
  Default: number;
  Maximum: number;
}

interface PhysicsJson {
  Meta?: { Fps?: number; EffectiveForces?: { Gravity?: Vec & { X?: number; Y?: number }; Wind?: { X?: number; Y?: number } } };
  PhysicsSettings?: {
    Input?: { Source?: { Id?: string }; Weight?: number; Type?: string; Reflect?: boolean }[];
    Output?: {
      Destination?: { Id?: string };
      VertexIndex?: number;
      Scale?: number;
      Weight?: number;
      Type?: string;
      Reflect?: boolean;
    }[];
    Vertices?: {
      Position?: { X?: number; Y?: number };
      Mobility?: number;
      Delay?: number;
      Acceleration?: number;
      Radius?: number;
    }[];
    Normalization?: { Position?: Range3; Angle?: Range3 };
  }[];
}

interface Input {
  id: CubismIdHandle;
  weight: number;
  angle: boolean;
  reflect: boolean;
}

interface Output {
  id: CubismIdHandle;
  vertex: number;
  scale: number;
  weight: number;
  reflect: boolean;
  previous: number;
  current: number;
}

interface Particle {
  rest: Vec;
  pos: Vec;
  last: Vec;
  mobility: number;
  delay: number;
  acceleration: number;
  radius: number;
}

interface Setting {
  inputs: Input[];
  outputs: Output[];
  particles: Particle[];
  position: Range3;
  angle: Range3;
}

/** Pull of gravity in chain units per second squared: a 10-unit segment swings about once a second. */
const GRAVITY_SCALE = 400;
/** Steps run per update at most: a long pause (hidden page) cannot stall the frame or blow up. */
const MAX_STEPS_PER_UPDATE = 5;
/** Output degrees that give one unit of the output parameter, before the output's scale. */
const DEGREES_PER_UNIT = 30;

function num(v: unknown, fallback: number): number {
  return typeof v === 'number' && Number.isFinite(v) ? v : fallback;
}

function normalize(value: number, min: number, max: number, def: number, range: Range3): number {
  // -1..1 around the parameter's default, then into the setting's normalisation range.
  if (value > def) {
    const n = max > def ? (value - def) / (max - def) : 0;
    return range.Default + n * (range.Maximum - range.Default);
  }
  const n = def > min ? (value - def) / (def - min) : 0;
  return range.Default + n * (range.Default - range.Minimum);
}

export class CubismPhysics {
  private settings_: Setting[] = [];
  private stepSeconds_ = 1 / 60;
  private gravity_: Vec = { x: 0, y: 1 };
  private wind_: Vec = { x: 0, y: 0 };
  private accumulator_ = 0;

  static create(buffer: ArrayBuffer, size: number): CubismPhysics {
    const json = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 0, size))) as PhysicsJson;
    const physics = new CubismPhysics();
    physics.parse_(json);
    return physics;
  }

  private parse_(json: PhysicsJson): void {
    const ids = CubismFramework.getIdManager();
    const fps = num(json.Meta?.Fps, 60);
    this.stepSeconds_ = 1 / (fps > 0 ? fps : 60);
    const g = json.Meta?.EffectiveForces?.Gravity ?? {};
    const w = json.Meta?.EffectiveForces?.Wind ?? {};
    // The file's gravity points down with y up; the chains hang along +y.
    this.gravity_ = { x: num((g as { X?: number }).X, 0), y: -num((g as { Y?: number }).Y, -1) };
    this.wind_ = { x: num(w.X, 0), y: -num(w.Y, 0) };
    const unit: Range3 = { Minimum: -10, Default: 0, Maximum: 10 };
    this.settings_ = (json.PhysicsSettings ?? []).map((s) => ({
      inputs: (s.Input ?? []).map((i) => ({
        id: ids.getId(i.Source?.Id ?? ''),
        weight: num(i.Weight, 0) / 100,
        angle: i.Type === 'Angle',
        reflect: i.Reflect === true,
      })),
      outputs: (s.Output ?? []).map((o) => ({
        id: ids.getId(o.Destination?.Id ?? ''),
        vertex: Math.max(1, Math.floor(num(o.VertexIndex, 1))),
        scale: num(o.Scale, 1),
        weight: num(o.Weight, 100) / 100,
        reflect: o.Reflect === true,
        previous: 0,
        current: 0,
      })),
      particles: (s.Vertices ?? []).map((v) => {
        const rest = { x: num(v.Position?.X, 0), y: num(v.Position?.Y, 0) };
        return {
          rest,
          pos: { ...rest },
          last: { ...rest },
          mobility: Math.min(1, Math.max(0, num(v.Mobility, 1))),
          delay: Math.min(1, Math.max(0, num(v.Delay, 1))),
          acceleration: num(v.Acceleration, 1),
          radius: Math.max(0, num(v.Radius, 0)),
        };
      }),
      position: s.Normalization?.Position ?? unit,
      angle: s.Normalization?.Angle ?? unit,
    }));
  }

  /** Puts every chain back at rest. */
  reset(): void {
    this.accumulator_ = 0;
    for (const s of this.settings_) {
      for (const p of s.particles) {
        p.pos = { ...p.rest };
        p.last = { ...p.rest };
      }
      for (const o of s.outputs) o.previous = o.current = 0;
    }
  }

  evaluate(model: CubismModel, deltaTimeSeconds: number): void {
    if (!(deltaTimeSeconds > 0)) deltaTimeSeconds = 0;
    this.accumulator_ += deltaTimeSeconds;
    let steps = Math.floor(this.accumulator_ / this.stepSeconds_);
    if (steps > MAX_STEPS_PER_UPDATE) {
      steps = MAX_STEPS_PER_UPDATE;
      this.accumulator_ = 0;
    } else {
      this.accumulator_ -= steps * this.stepSeconds_;
    }
    const blend = this.accumulator_ / this.stepSeconds_;
    for (const s of this.settings_) {
      for (let i = 0; i < steps; i++) this.step_(s, model);
      for (const o of s.outputs) {
        const value = o.previous + (o.current - o.previous) * blend;
        model.setParameterValueById(o.id, value, o.weight);
      }
    }
  }

  private step_(s: Setting, model: CubismModel): void {
    let tx = 0;
    let angle = 0;
    for (const input of s.inputs) {
      const index = model.getParameterIndex(input.id);
      if (index < 0) continue;
      const n = normalize(
        model.getParameterValueByIndex(index),
        model.getParameterMinimumValue(index),
        model.getParameterMaximumValue(index),
        model.getParameterDefaultValue(index),
        input.angle ? s.angle : s.position,
      );
      const v = (input.reflect ? -n : n) * input.weight;
      if (input.angle) angle += v;
      else tx += v;
    }
    const rad = (angle * Math.PI) / 180;
    const cos = Math.cos(rad);
    const sin = Math.sin(rad);
    const down = { x: this.gravity_.x * cos - this.gravity_.y * sin, y: this.gravity_.x * sin + this.gravity_.y * cos };
    const dt2 = this.stepSeconds_ * this.stepSeconds_;
    const root = s.particles[0];
    if (!root) return;
    root.last = root.pos;
    root.pos = { x: root.rest.x + tx, y: root.rest.y };
    for (let i = 1; i < s.particles.length; i++) {
      const p = s.particles[i]!;
      const prev = s.particles[i - 1]!;
      const ax = (down.x * p.acceleration + this.wind_.x) * GRAVITY_SCALE;
      const ay = (down.y * p.acceleration + this.wind_.y) * GRAVITY_SCALE;
      const vx = (p.pos.x - p.last.x) * p.mobility;
      const vy = (p.pos.y - p.last.y) * p.mobility;
      let nx = p.pos.x + vx + ax * dt2 * p.delay;
      let ny = p.pos.y + vy + ay * dt2 * p.delay;
      const dx = nx - prev.pos.x;
      const dy = ny - prev.pos.y;
      const len = Math.hypot(dx, dy);
      if (len > 1e-6) {
        nx = prev.pos.x + (dx / len) * p.radius;
        ny = prev.pos.y + (dy / len) * p.radius;
      } else {
        nx = prev.pos.x + down.x * p.radius;
        ny = prev.pos.y + down.y * p.radius;
      }
      p.last = p.pos;
      p.pos = Number.isFinite(nx) && Number.isFinite(ny) ? { x: nx, y: ny } : { ...p.rest };
    }
    for (const o of s.outputs) {
      const p = s.particles[o.vertex];
      const prev = s.particles[o.vertex - 1];
      if (!p || !prev) continue;
      // Angle of the segment against straight down in the model (not against the tilted pull).
      const seg = Math.atan2(p.pos.x - prev.pos.x, p.pos.y - prev.pos.y);
      const restSeg = Math.atan2(this.gravity_.x, this.gravity_.y);
      let deg = ((seg - restSeg) * 180) / Math.PI;
      if (o.reflect) deg = -deg;
      o.previous = o.current;
      o.current = (deg / DEGREES_PER_UNIT) * o.scale;
    }
  }
}
