// median (placeholder): passes the colour on unfiltered.

layout(binding = 27) uniform sampler2D color;

layout(location = 0) out vec3 out_color;

void main() { out_color = texture(color, tc).rgb; }
