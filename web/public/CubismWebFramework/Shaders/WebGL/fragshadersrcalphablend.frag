#version 300 es
precision mediump float;
// Alpha compositing of a drawable with the destination copy:
// 0 over, 1 atop, 2 out, 3 conjoint over, 4 disjoint over.
in vec2 v_texCoord;
in vec4 v_clipPos;
uniform sampler2D s_texture0;
uniform sampler2D s_texture1;
uniform vec4 u_baseColor;
uniform int u_alphaBlendMode;
out vec4 fragColor;

void main() {
  vec4 src = texture(s_texture0, v_texCoord) * u_baseColor;
  vec4 dst = texture(s_texture1, v_clipPos.xy / v_clipPos.w * 0.5 + 0.5);
  if (u_alphaBlendMode == 1) {
    fragColor = src * dst.a + dst * (1.0 - src.a);
  } else if (u_alphaBlendMode == 2) {
    fragColor = src * (1.0 - dst.a);
  } else if (u_alphaBlendMode == 3) {
    fragColor = src + dst * max(0.0, 1.0 - src.a / max(dst.a, 1e-4));
  } else if (u_alphaBlendMode == 4) {
    fragColor = src + dst * clamp((1.0 - src.a) / max(dst.a, 1e-4), 0.0, 1.0);
  } else {
    fragColor = src + dst * (1.0 - src.a);
  }
}
