#version 300 es
precision mediump float;
// Coverage of a mask drawable, written into the channel that its clipped drawables read.
in vec2 v_texCoord;
uniform sampler2D s_texture0;
uniform vec4 u_channelFlag;
out vec4 fragColor;

void main() {
  fragColor = u_channelFlag * texture(s_texture0, v_texCoord).a;
}
