#version 300 es
precision mediump float;
// Shown only where the mask channel is clear.
in vec2 v_texCoord;
in vec4 v_clipPos;
uniform sampler2D s_texture0;
uniform sampler2D s_texture1;
uniform vec4 u_channelFlag;
uniform vec4 u_baseColor;
out vec4 fragColor;

void main() {
  vec2 maskUv = v_clipPos.xy / v_clipPos.w * 0.5 + 0.5;
  float mask = dot(texture(s_texture1, maskUv), u_channelFlag);
  fragColor = texture(s_texture0, v_texCoord) * u_baseColor * (1.0 - mask);
}
