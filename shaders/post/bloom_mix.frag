// bloom_mix (placeholder): the occluded colour plus a tenth of the bloom.

layout(binding = 33) uniform sampler2D color;
layout(binding = 47) uniform sampler2D bloom;

layout(location = 0) out vec3 out_color;

void main() { out_color = texture(color, tc).rgb + 0.1 * texture(bloom, tc).rgb; }
