// bloom_up_6 (placeholder): the 10×5 level, doubled by one bilinear tap.

layout(location = 0) uniform vec2 res;  // pixels

layout(binding = 40) uniform sampler2D level_below;

layout(location = 0) out vec3 out_color;

void main() { out_color = texture(level_below, gl_FragCoord.xy / res).rgb; }
