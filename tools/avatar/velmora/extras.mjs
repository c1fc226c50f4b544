// The model's setting and physics files, and the files that are shipped but never loaded.

export const MODEL = 'Velmora';
export const TEXTURES = ['texture_00.png', 'texture_01.png', 'texture_02.png'];
const MOTIONS = { Idle: 'idle', Blink: 'blink', Nod: 'nod', Shake: 'shake' };
const EXPRESSIONS = { TongueOut: 'tongue_out', Blush: 'blush' };

export function modelSetting() {
  return {
    Version: 3,
    FileReferences: {
      Moc: `${MODEL}.moc3`,
      Textures: TEXTURES,
      Physics: `${MODEL}.physics3.json`,
      DisplayInfo: `${MODEL}.cdi3.json`,
      Expressions: Object.entries(EXPRESSIONS).map(([Name, f]) => ({ Name, File: `${MODEL}.${f}.exp3.json` })),
      Motions: Object.fromEntries(Object.entries(MOTIONS).map(([g, f]) => [g, [{ File: `${MODEL}.${f}.motion3.json` }]])),
    },
    Groups: [
      { Target: 'Parameter', Name: 'EyeBlink', Ids: ['ParamEyeLOpen', 'ParamEyeROpen'] },
      { Target: 'Parameter', Name: 'LipSync', Ids: ['ParamMouthOpenY'] },
    ],
  };
}

const src = (Id, Weight, Type) => ({ Source: { Target: 'Parameter', Id }, Weight, Type, Reflect: false });
const dst = (Id, VertexIndex, Scale) => ({ Destination: { Target: 'Parameter', Id }, VertexIndex, Scale, Weight: 100, Type: 'Angle', Reflect: false });
const vtx = (Y, Mobility, Delay, Acceleration, Radius) => ({ Position: { X: 0, Y }, Mobility, Delay, Acceleration, Radius });
const norm = (p, a) => ({ Position: { Minimum: -p, Default: 0, Maximum: p }, Angle: { Minimum: -a, Default: 0, Maximum: a } });

export function physics() {
  const hairInputs = [
    src('ParamAngleX', 60, 'X'),
    src('ParamAngleZ', 60, 'Angle'),
    src('ParamBodyAngleX', 40, 'X'),
    src('ParamBodyAngleZ', 40, 'Angle'),
  ];
  const settings = [
    { Id: 'PhysicsSetting1', Name: 'Back hair', Input: hairInputs, Output: [dst('ParamHairBack', 1, 4.5)], Vertices: [vtx(0, 1, 1, 1, 0), vtx(14, 0.93, 0.9, 1.2, 14)], Normalization: norm(10, 10) },
    { Id: 'PhysicsSetting2', Name: 'Front hair', Input: hairInputs, Output: [dst('ParamHairFront', 1, 5)], Vertices: [vtx(0, 1, 1, 1, 0), vtx(9, 0.92, 0.9, 1.4, 9)], Normalization: norm(10, 10) },
    { Id: 'PhysicsSetting3', Name: 'Eye jelly', Input: [src('ParamEyeLOpen', 50, 'X'), src('ParamEyeROpen', 50, 'X')], Output: [dst('ParamEyeBallForm', 1, 2.5)], Vertices: [vtx(0, 1, 1, 1, 0), vtx(4, 0.9, 0.9, 1.5, 4)], Normalization: norm(3, 10) },
    { Id: 'PhysicsSetting4', Name: 'Bust', Input: [src('ParamAngleY', 60, 'X'), src('ParamBodyAngleY', 40, 'X')], Output: [dst('ParamBustY', 1, 5)], Vertices: [vtx(0, 1, 1, 1, 0), vtx(6, 0.9, 0.9, 1.2, 6)], Normalization: norm(4, 10) },
  ];
  return {
    Version: 3,
    Meta: {
      PhysicsSettingCount: settings.length,
      TotalInputCount: settings.reduce((n, s) => n + s.Input.length, 0),
      TotalOutputCount: settings.reduce((n, s) => n + s.Output.length, 0),
      VertexCount: settings.reduce((n, s) => n + s.Vertices.length, 0),
      EffectiveForces: { Gravity: { X: 0, Y: -1 }, Wind: { X: 0, Y: 0 } },
      PhysicsDictionary: settings.map((s) => ({ Id: s.Id, Name: s.Name })),
      Fps: 60,
    },
    PhysicsSettings: settings.map(({ Name: _name, ...s }) => s),
  };
}

export function displayInfo(parameters, parts) {
  return {
    Version: 3,
    Parameters: parameters.map((p) => ({ Id: p.id, GroupId: '', Name: p.name })),
    ParameterGroups: [],
    Parts: parts.map((p) => ({ Id: p.id, Name: p.id })),
  };
}

function motion(duration, loop, curves) {
  const segments = curves.map(([Id, points]) => {
    const s = [points[0][0], points[0][1]];
    for (const [t, v] of points.slice(1)) s.push(0, t, v);
    return { Target: 'Parameter', Id, Segments: s };
  });
  return {
    Version: 3,
    Meta: {
      Duration: duration,
      Fps: 30,
      Loop: loop,
      AreBeziersRestricted: true,
      CurveCount: segments.length,
      TotalSegmentCount: curves.reduce((n, [, p]) => n + p.length - 1, 0),
      TotalPointCount: curves.reduce((n, [, p]) => n + p.length, 0),
      UserDataCount: 0,
      TotalUserDataSize: 0,
    },
    Curves: segments,
  };
}

export function motions() {
  return {
    idle: motion(4, true, [['ParamAngleX', [[0, 0], [2, 6], [4, 0]]], ['ParamBodyAngleX', [[0, 0], [2, 2], [4, 0]]]]),
    blink: motion(0.4, false, [['ParamEyeLOpen', [[0, 1], [0.15, 0], [0.4, 1]]], ['ParamEyeROpen', [[0, 1], [0.15, 0], [0.4, 1]]]]),
    nod: motion(1, false, [['ParamAngleY', [[0, 0], [0.3, -18], [0.6, 6], [1, 0]]]]),
    shake: motion(1.2, false, [['ParamAngleX', [[0, 0], [0.3, -20], [0.6, 20], [0.9, -10], [1.2, 0]]]]),
  };
}

export function expressions() {
  const exp = (params) => ({ Type: 'Live2D Expression', Parameters: params.map(([Id, Value, Blend]) => ({ Id, Value, Blend })) });
  return {
    tongue_out: exp([['ParamMouthOpenY', 0.6, 'Add'], ['ParamMouthForm', 0.5, 'Add']]),
    blush: exp([['ParamCheek', 1, 'Overwrite']]),
  };
}

/** A short soft two-note chime, 16 kHz mono 16-bit. */
export function testSound() {
  const rate = 16000;
  const n = Math.round(rate * 0.6);
  const out = Buffer.alloc(44 + n * 2);
  out.write('RIFF', 0, 'latin1');
  out.writeUInt32LE(36 + n * 2, 4);
  out.write('WAVEfmt ', 8, 'latin1');
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(1, 22);
  out.writeUInt32LE(rate, 24);
  out.writeUInt32LE(rate * 2, 28);
  out.writeUInt16LE(2, 32);
  out.writeUInt16LE(16, 34);
  out.write('data', 36, 'latin1');
  out.writeUInt32LE(n * 2, 40);
  for (let i = 0; i < n; i++) {
    const t = i / rate;
    const f = t < 0.25 ? 660 : 880;
    const env = Math.exp(-((t % 0.25) * 10)) * Math.min(1, t * 200);
    out.writeInt16LE(Math.round(Math.sin(2 * Math.PI * f * t) * env * 9000), 44 + i * 2);
  }
  return out;
}
