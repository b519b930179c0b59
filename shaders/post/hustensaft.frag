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

// The softened copy shifted by offset; an unshifted one (shifted = false) skips the distortion,
// which would add exactly nothing.
vec3 filter_image_v3(vec2 offset, bool shifted) {
    vec2 filter_width = .5 / res;  // half a pixel
    vec3 sum = vec3(0);
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            float weight = exp(-(x * x + y * y) * .5) / (2 * Pi);
            vec2 uv = tc + vec2(x, y) * filter_width;
            if (shifted) uv = distort(uv, offset);
            sum += weight * textureLod(color, fract(uv), 0.).rgb;
        }
    }
    return sum;
}

void main() {
    vec3 c1 = filter_image_v3(vec2(0), false);
    // Without a shift both copies are the same picture: skip the second.
    if (post_hustensaft_offset_qx_vec2 == vec2(0)) {
        out_color = c1;
        return;
    }
    vec3 c2 = filter_image_v3(post_hustensaft_offset_qx_vec2, true);
    out_color = mix(c1, c2, post_hustensaft_color_qx_color);
}
