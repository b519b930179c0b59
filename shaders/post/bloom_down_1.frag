// bloom_down_1 (placeholder): the level above, halved by one bilinear tap.

layout(binding = 33) uniform sampler2D level_above;

layout(location = 0) out vec3 out_color;

void main() { out_color = texture(level_above, tc).rgb; }
