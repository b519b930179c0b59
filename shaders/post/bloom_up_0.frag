// bloom_up_0 (placeholder): the mean of bloom_down_1 and bloom_up_1, one bilinear tap each.

layout(location = 0) uniform vec2 res;  // pixels

layout(binding = 34) uniform sampler2D down;
layout(binding = 46) uniform sampler2D up;

layout(location = 0) out vec3 out_color;

void main() {
    vec2 tc = gl_FragCoord.xy / res;
    out_color = 0.5 * (texture(down, tc).rgb + texture(up, tc).rgb);
}
