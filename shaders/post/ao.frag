// ao (placeholder): a faint occlusion that grows with depth, read from the half-size level of
// the depth copy.

layout(binding = 28) uniform sampler2D depth;  // lod bias 1: level 0 here is the half-size level

layout(location = 0) out float out_color;

void main() { out_color = 1 - 0.5 * exp(-abs(textureLod(depth, tc, 0).r)); }
