// scanlines (placeholder): passes the colour on unchanged.

layout(binding = 51) uniform sampler2D color;

layout(location = 0) out vec3 out_color;

void main() { out_color = texture(color, tc).rgb; }
