// copy: the scene's colour and depth, copied into a target whose depth texture has a half-size
// mip level; the target rebuilds that level after the draw, and the occlusion reads it.

layout(location = 0) uniform vec2 res;     // pixels
layout(location = 67) uniform float time;  // beats
vec2 tc = gl_FragCoord.xy / res;

// input color: vec3, the scene
// input depth: float, ray parameter along the unit view direction

layout(location = 0) out vec3 out_color;
layout(location = 1) out float out_depth;

void main() {
    out_color = texelFetch(color, ivec2(gl_FragCoord.xy), 0).rgb;
    out_depth = texelFetch(depth, ivec2(gl_FragCoord.xy), 0).r;
}
