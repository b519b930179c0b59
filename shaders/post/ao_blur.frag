// ao_blur_x, ao_blur_y: 19-tap Gaussian blur of the half-size occlusion along BLUR_DIRECTION,
// each tap also weighted by how close its depth is to the centre's, so occlusion does not bleed
// across depth edges. Built with BLUR_DIRECTION defined.

// input ao: float, 640x360
// input depth: float, level 0 (1280x720) of the depth copy

layout(location = 0) out float out_ao;

const vec2 blurDirection = BLUR_DIRECTION;
const int n_width = 9;                   // taps on each side of the centre
const float stddev = float(n_width) / 3;

void main() {
    vec2 pixelSize = 1 / res;
    float centerDepth = textureLod(depth, tc, 0.).r;
    float weightedSum = 0;
    float weightSum = 0;
    for (int i = -n_width; i <= n_width; ++i) {
        vec2 coordinate = tc + i * pixelSize * blurDirection;
        float value = texelAt(ao, i * ivec2(blurDirection)).r;
        float sampleDepth = textureLod(depth, coordinate, 0.).r;
        float gaussian = exp(-.5 * square(i / stddev)) + post_ao_gauss_offset_qx_float;
        float bilateral = exp(-.5 * square(abs(sampleDepth - centerDepth) / post_ao_edge_blurriness_qx_float));
        weightedSum += gaussian * bilateral * value;
        weightSum += gaussian * bilateral;
    }
    out_ao = weightedSum / weightSum;
}
