// bloom_mix: the occluded colour plus the glow, the glow shown on an emulated display of one
// sixth of the resolution with a coloured shadow mask and averaged over the seven summed levels.

// input color: vec3, occluded colour
// input previous: vec3, the sum of all bloom levels

layout(location = 0) out vec3 out_color;

void main() {
    CrtDisplay display = CrtDisplay(res / 6, -4., -4., .5, 1.5);
    vec3 glow = Tri(previous, display, tc) / 7 * Mask(display, gl_FragCoord.xy);
    out_color = glow * post_bloom_amount + texelAt(color, ivec2(0)).rgb;
}
