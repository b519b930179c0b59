// A program of the title unit set that names one animated and one baked timeline parameter, both
// left to the generated parameter block.
void main() {
    out_color = vec3(gl_FragCoord.xy / res, time) * camera_exposure_qx_float + sky_pink_qx_color;
    out_depth = 0;
}
