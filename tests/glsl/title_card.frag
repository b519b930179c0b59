// A program of the title unit set: only the scene outputs.
void main() {
    out_color = vec3(gl_FragCoord.xy / res, time);
    out_depth = 0;
}
