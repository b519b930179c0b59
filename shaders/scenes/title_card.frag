// Title-card scene (placeholder): a grey diagonal gradient that brightens on every beat.

void main() {
    vec2 uv = gl_FragCoord.xy / res;
    out_color = vec3(0.9) * (0.5 * (uv.x + uv.y)) * (0.5 + 0.5 * exp(-4 * fract(time)));
    out_depth = 1 + uv.x * uv.y;
}
