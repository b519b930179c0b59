// output: the final colour, copied to the screen; the sRGB encoding happens on the way out.

layout(location = 0) uniform vec2 res;  // pixels
vec2 tc = gl_FragCoord.xy / res;

layout(binding = 52) uniform sampler2D color;

layout(location = 0) out vec3 out_color;

void main() { out_color = texture(color, tc).rgb; }
