#version 300 es
precision mediump float;
// Composites a premultiplied layer over the destination copy by the layer's opacity.
in vec2 v_texCoord;
in vec4 v_clipPos;
uniform sampler2D s_texture0;
uniform sampler2D s_texture1;
uniform vec4 u_baseColor;
out vec4 fragColor;

void main() {
  vec4 src = texture(s_texture0, v_texCoord) * u_baseColor;
  vec4 dst = texture(s_texture1, v_clipPos.xy / v_clipPos.w * 0.5 + 0.5);
  fragColor = src + dst * (1.0 - src.a);
}
