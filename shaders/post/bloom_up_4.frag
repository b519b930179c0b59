// bloom_up_4 (placeholder): the mean of bloom_down_5 and bloom_up_5, one bilinear tap each.

layout(location = 0) uniform vec2 res;  // pixels

layout(binding = 38) uniform sampler2D down;
layout(binding = 42) uniform sampler2D up;

layout(location = 0) out vec3 out_color;

void main() {
    vec2 tc = gl_FragCoord.xy / res;
    out_color = 0.5 * (texture(down, tc).rgb + texture(up, tc).rgb);
}
