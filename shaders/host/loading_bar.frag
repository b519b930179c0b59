#version 430
// The loading screen: one white bar, a tenth of the screen high, filled from the left up to
// `progress` (0 empty, 1 full).

layout(location = 0) uniform vec2 res;
layout(location = 74) uniform float progress;

layout(location = 0) out vec3 out_color;

void main() {
    vec2 pos = gl_FragCoord.xy / res;
    vec3 color = vec3(1);
    color *= 1 - step(0.05, abs(0.5 - pos.y));
    color *= 1 - step(progress, pos.x);
    out_color = color;
}
