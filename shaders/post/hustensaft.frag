// hustensaft: a double image. Two 3x3-softened copies of the picture, the second shifted by
// post_hustensaft_offset_qx_vec2 (its horizontal part more strongly towards the bottom of the
// frame), mixed per channel by post_hustensaft_color_qx_color. Coordinates wrap, so a shifted
// copy re-enters at the opposite edge. The softening weights are not normalised: they sum to
// about 0.78 and darken the picture by that factor.

// input color: vec3

layout(location = 0) out vec3 out_color;

vec2 distort(vec2 uv, vec2 offset) {
    offset.x *= pow(uv.y * .5 + .2, post_hustensaft_gamma_qx_float);
    return uv + offset;
}

// The softening: nine lookups at half-pixel spacing weighted exp(-(x² + y²) / 2) / 2π, each of
// the copy shifted by offset.
vec3 shiftedCopy(vec2 offset) {
    vec2 filter_width = .5 / res;  // half a pixel
    vec3 sum = vec3(0);
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            float weight = exp(-(x * x + y * y) * .5) / (2 * Pi);
            vec2 uv = distort(tc + vec2(x, y) * filter_width, offset);
            sum += weight * textureLod(color, fract(uv), 0.).rgb;
        }
    }
    return sum;
}

// The same softening of the picture in place. Its lookups at half a pixel from the centre fall
// between two texels, so along each axis the texels weigh e/2, 1 + e, e/2 (e = exp(-1/2)); one
// lookup between the centre texel and each neighbour, weighted e + 1/2 and placed where that
// pair's weights balance, gives the same: four lookups instead of nine.
const float sideWeight = exp(-.5);
const float pairWeight = sideWeight + .5;
const float pairOffset = .5 * sideWeight / pairWeight;  // pixels from the centre

vec3 softenedCopy() {
    vec3 sum = vec3(0);
    for (int y = -1; y <= 1; y += 2) {
        for (int x = -1; x <= 1; x += 2) sum += textureLod(color, tc + vec2(x, y) * pairOffset / res, 0.).rgb;
    }
    return sum * (pairWeight * pairWeight / (2 * Pi));
}

void main() {
    vec3 c1 = softenedCopy();
    // Without a shift both copies are the same picture: skip the second.
    if (post_hustensaft_offset_qx_vec2 == vec2(0)) {
        out_color = c1;
        return;
    }
    vec3 c2 = shiftedCopy(post_hustensaft_offset_qx_vec2);
    out_color = mix(c1, c2, post_hustensaft_color_qx_color);
}
