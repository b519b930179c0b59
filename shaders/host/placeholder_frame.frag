#version 430
// Stands in for the show's frame until the scenes and the pipeline exist: a tint per scene that
// flashes on every beat, and a bar along the bottom that sweeps across each bar of four beats,
// so the clock and the schedule can be seen working.

layout(location = 0) uniform vec2 res;
layout(location = 1) uniform int scene_index;  // 0 Figure, 1 Title card, 2 Lattice
layout(location = 67) uniform float time;      // beats

out vec3 out_color;

const vec3 tints[3] = vec3[](vec3(1.0, 0.45, 0.15), vec3(0.9, 0.9, 0.9), vec3(0.15, 0.5, 1.0));

void main() {
    vec2 pos = gl_FragCoord.xy / res;
    float flash = exp(-5.0 * fract(time));
    vec3 color = tints[scene_index] * (0.12 + 0.88 * flash);
    float sweep = step(pos.x, fract(time / 4.0)) * step(pos.y, 0.04);
    out_color = mix(color, vec3(1), sweep);
}
