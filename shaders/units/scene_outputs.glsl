// scene_outputs: what every scene program writes and the two uniforms the shader pass sets before
// each draw. Provides the outputs out_color (fragment output 0, linear HDR colour) and out_depth
// (fragment output 1, distance from the ray origin along the normalised view ray), and the
// uniforms res (pixel size of the target) and time (demo time in beats). Needs nothing.

layout(location = 0) out vec3 out_color;
layout(location = 1) out float out_depth;

layout(location = 0) uniform vec2 res;     // pixels
layout(location = 67) uniform float time;  // beats
