#version 300 es
precision mediump float;
// Texels are premultiplied; the base colour carries the drawable's opacity.
in vec2 v_texCoord;
uniform sampler2D s_texture0;
uniform vec4 u_baseColor;
out vec4 fragColor;

void main() {
  fragColor = texture(s_texture0, v_texCoord) * u_baseColor;
}
