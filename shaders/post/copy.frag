// copy (placeholder): the scene colour and depth copied unchanged; the depth copy is the
// texture whose half-size level the occlusion reads.

layout(location = 0) uniform vec2 res;  // pixels

layout(binding = 25) uniform sampler2D scene_color;
layout(binding = 26) uniform sampler2D scene_depth;

layout(location = 0) out vec3 out_color;
layout(location = 1) out float out_depth;

void main() {
    vec2 tc = gl_FragCoord.xy / res;
    out_color = texture(scene_color, tc).rgb;
    out_depth = texture(scene_depth, tc).r;
}
