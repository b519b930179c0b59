// Lattice scene (placeholder): a blue gradient over a faint view of the sky cube, with a depth
// that steps between neighbouring pixels so that its half-size level is a true average.

layout(binding = 21) uniform samplerCube environment;

vec3 viewDirection() { return normalize(vec3((gl_FragCoord.xy - 0.5 * res) / res.x, -1)); }

void main() {
    vec2 uv = gl_FragCoord.xy / res;
    vec3 tint = vec3(0.15, 0.5, 1.0);
    out_color = tint * mix(1.0, 0.2, uv.x) + 0.03 * texture(environment, viewDirection()).rgb;
    out_depth = 3 - uv.y + 0.5 * mod(floor(gl_FragCoord.y), 2) + 0.25 * mod(floor(gl_FragCoord.x), 2);
}
