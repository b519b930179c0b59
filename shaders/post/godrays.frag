// godrays: light streaks. Each pixel gathers 30 samples on the line towards the point halfway to
// post_godray_origin_qx_vec2 (or along post_godray_dir_qx_vec2 when parallel), each weighted
// 29/30 of the one before, shapes them by the gamma and adds their average times the intensity.

// input color: vec3

layout(location = 0) out vec3 out_color;

const int iterations = 30;

// The colour of the streak at position + offset.
vec3 streakSample(vec2 position, vec2 offset) { return textureLod(color, position + offset, 0.).rgb; }

// The first `count` of the samples (all of them, or none), each shaped by the gamma. At the usual
// gamma of 2 the square is a product: pow, an exp2 of a log2, costs more than the lookup itself on
// a software rasteriser. Each way is a loop of its own with a bound of 0 or count, since a branch
// would run both ways there (see main).
vec3 godRays(int count) {
    vec2 position = tc / 2;
    vec2 move = post_godray_parallel_qx_bool ? post_godray_dir_qx_vec2 : post_godray_origin_qx_vec2 / 2 - position;
    vec2 offset = position;
    float multiplier = 1;
    vec3 sum = vec3(0);
    bool squared = post_godray_gamma_qx_float == 2;
    for (int i = 0; i < (squared ? count : 0); ++i) {
        sum += multiplier * square(streakSample(position, offset));
        multiplier *= 1 - 1. / iterations;
        offset += move / iterations;
    }
    for (int i = 0; i < (squared ? 0 : count); ++i) {
        sum += multiplier * pow(streakSample(position, offset), vec3(post_godray_gamma_qx_float));
        multiplier *= 1 - 1. / iterations;
        offset += move / iterations;
    }
    return count > 0 ? sum / iterations * post_godray_intesity_qx_float : vec3(0);
}

void main() {
    out_color = texelAt(color, ivec2(0)).rgb;
    // Disabled or at intensity 0 the streaks are invisible: take no samples. A loop bound, unlike
    // a branch, also saves the work on rasterisers that run both sides of a branch (llvmpipe).
    bool shown = !post_disable_godrays_qx_bool && post_godray_intesity_qx_float != 0;
    // The streaks of a white-out raised to the gamma sum far beyond what the target holds.
    out_color = min(out_color + godRays(shown ? iterations : 0), HalfFloatMax);
}
