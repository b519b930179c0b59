// median: firefly filter. A pixel whose luma is more than twice the mean of its 3x3
// neighbourhood, or is not finite, takes the colour of a neighbour at or below the median luma
// (the last such one in row order); other pixels pass unchanged, and so do the pixels of a
// picture a scene laid over itself (depth 0): a stroke of the banner one pixel high is lettering,
// not a spark.

// input color: vec3
// input depth: float, ray parameter; 0 where a scene drew one of its pictures

layout(location = 0) out vec3 out_color;

const float Brightest = 1e30;  // beyond any luma a target holds

// Puts the smaller of a and b into a, the larger into b.
void min_max(inout float a, inout float b) {
    float low = min(a, b);
    b = max(a, b);
    a = low;
}

// The fifth smallest of nine values by a fixed network of min/max exchanges: each stage drops
// the extremes of a shrinking set, which cannot be the median.
float median(float v[9]) {
    // smallest and largest of v0..v5 to v0 and v5
    min_max(v[0], v[3]); min_max(v[1], v[4]); min_max(v[2], v[5]);
    min_max(v[0], v[1]); min_max(v[0], v[2]);
    min_max(v[4], v[5]); min_max(v[3], v[5]);
    // of v1..v4, v6
    min_max(v[1], v[2]); min_max(v[3], v[4]);
    min_max(v[1], v[3]); min_max(v[1], v[6]);
    min_max(v[4], v[6]); min_max(v[2], v[6]);
    // of v2..v4, v7
    min_max(v[2], v[3]); min_max(v[4], v[7]);
    min_max(v[2], v[4]); min_max(v[3], v[7]);
    // of v3, v4, v8
    min_max(v[4], v[8]); min_max(v[3], v[8]);
    min_max(v[3], v[4]);
    return v[4];
}

void main() {
    vec3 samples[9];
    float lumas[9];
    float mean = 0;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            int k = 3 * y + x;
            samples[k] = texelAt(color, ivec2(x - 1, y - 1)).rgb;
            float luma = rgb2luma(samples[k]);
            // A guard: no pass writes them, but NaN orders like nothing in min and max, so a value
            // that is not finite counts as the brightest there is.
            lumas[k] = isnan(luma) || isinf(luma) ? Brightest : luma;
            mean += lumas[k] * (1. / 9);
        }
    }
    out_color = samples[4];
    if (post_disable_median || texelAt(depth, ivec2(0)).r == 0.) return;
    float center = lumas[4];
    if (center > 2 * mean || center >= Brightest) {
        float m = median(lumas);
        for (int k = 0; k < 9; ++k) {
            if (lumas[k] - m < 1e-6) out_color = samples[k];
        }
    }
}
