// output: the finished picture, copied to the screen; GL encodes it to sRGB on the way.
// input color: vec3
layout(location = 0) uniform vec2 res;
vec2 tc = gl_FragCoord.xy / res;
layout(location = 0) out vec3 out_color;
void main() { out_color = textureLod(color, tc, 0.).rgb; }
