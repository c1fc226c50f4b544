#version 300 es
// A drawable blended with what lies under it: the destination is sampled at the clip position.
in vec2 a_position;
in vec2 a_texCoord;
uniform mat4 u_matrix;
out vec2 v_texCoord;
out vec4 v_clipPos;

void main() {
  gl_Position = u_matrix * vec4(a_position, 0.0, 1.0);
  v_clipPos = gl_Position;
  v_texCoord = a_texCoord;
}
