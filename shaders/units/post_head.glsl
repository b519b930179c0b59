// post_head: the head that every post-processing source shares in place of scene_outputs.
// Provides the uniforms res (pixel size of the target) and time (demo time in beats) and the
// global tc, the texture coordinate of the pixel centre in the target. Needs nothing.

layout(location = 0) uniform vec2 res;     // pixels
layout(location = 67) uniform float time;  // beats

vec2 tc = gl_FragCoord.xy / res;
