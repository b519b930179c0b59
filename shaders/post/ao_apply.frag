// ao_apply (placeholder): the colour times the occlusion.

layout(binding = 31) uniform sampler2D occlusion;
layout(binding = 32) uniform sampler2D color;

layout(location = 0) out vec3 out_color;

void main() { out_color = texture(color, tc).rgb * texture(occlusion, tc).r; }
