// ao_blur_y (placeholder): passes the occlusion on where there is depth, without blurring.

layout(binding = 30) uniform sampler2D occlusion;
layout(binding = 28) uniform sampler2D depth;

layout(location = 0) out float out_color;

void main() { out_color = texture(occlusion, tc).r * step(0, texture(depth, tc).r); }
