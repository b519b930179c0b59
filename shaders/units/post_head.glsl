// post_head: the head that every post-processing source shares in place of scene_outputs.
// Provides the uniforms res (pixel size of the target) and time (demo time in beats) and the
// global tc, the texture coordinate of the pixel centre in the target. Needs nothing.

layout(location = 0) uniform vec2 res;     // pixels
layout(location = 67) uniform float time;  // beats

vec2 tc = gl_FragCoord.xy / res;

// The texel `offset` texels from this pixel in an input of the target's size, clamped at the
// edges as the inputs are sampled. It equals a filtered lookup at that texel's centre, and skips
// the filter, which on a software rasteriser costs more than the read itself.
vec4 texelAt(sampler2D s, ivec2 offset) {
    return texelFetch(s, clamp(ivec2(gl_FragCoord.xy) + offset, ivec2(0), textureSize(s, 0) - 1), 0);
}
