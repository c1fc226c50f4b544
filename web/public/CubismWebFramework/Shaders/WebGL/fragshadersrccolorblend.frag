#version 300 es
precision mediump float;
// Colour blend modes against the destination copy (premultiplied in, premultiplied out):
// 0 normal, 1 add, 2 multiply, 3 screen, 4 overlay, 5 darken, 6 lighten.
in vec2 v_texCoord;
in vec4 v_clipPos;
uniform sampler2D s_texture0;
uniform sampler2D s_texture1;
uniform vec4 u_baseColor;
uniform int u_colorBlendMode;
out vec4 fragColor;

vec3 unpremultiply(vec4 c) {
  return c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
}

vec3 blendColor(vec3 s, vec3 d) {
  if (u_colorBlendMode == 1) return min(s + d, vec3(1.0));
  if (u_colorBlendMode == 2) return s * d;
  if (u_colorBlendMode == 3) return s + d - s * d;
  if (u_colorBlendMode == 4) return mix(2.0 * s * d, 1.0 - 2.0 * (1.0 - s) * (1.0 - d), step(0.5, d));
  if (u_colorBlendMode == 5) return min(s, d);
  if (u_colorBlendMode == 6) return max(s, d);
  return s;
}

void main() {
  vec4 src = texture(s_texture0, v_texCoord) * u_baseColor;
  vec4 dst = texture(s_texture1, v_clipPos.xy / v_clipPos.w * 0.5 + 0.5);
  vec3 mixed = mix(unpremultiply(src), blendColor(unpremultiply(src), unpremultiply(dst)), dst.a);
  fragColor = vec4(mixed * src.a, src.a);
}
