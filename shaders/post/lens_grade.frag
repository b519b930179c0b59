// lens_grade: the final look of the picture, in this order: lens lookup (per-channel radial
// distortion, optional row jitter), vignette, filmic tone curve, film grain that fades with
// luma, lift/gamma/gain grading, a linear or radial two-colour gradient laid over the picture,
// and the strobe, which within each unit interval of post_strobo shows the inverse, fades to
// white and back.

// input color: vec3, linear

layout(location = 0) out vec3 out_color;

// tone curve
const float A = .15;  // shoulder strength
const float B = .50;  // linear strength
const float C = .10;  // linear angle
const float D = .20;  // toe strength
const float E = .02;  // toe numerator
const float F = .30;  // toe denominator
const float W = 11.2; // linear white point

const vec3 primaries = vec3(610, 550, 440) / 440;  // wavelengths of red, green, blue over blue's

// ---- lens and vignette

// Radial distortion of the texture coordinate c for a frame of the given aspect; k = kcube = 0
// leaves c in place.
vec2 lens_distort(float aspect, float k, float kcube, vec2 c) {
    c = 2 * c - 1;
    float r2 = aspect * aspect * c.x * c.x + c.y * c.y;
    float r_norm = aspect * aspect + 1;
    float z = k + kcube * sqrt(2.);
    float f = (1 + r2 * z) / (1 + r_norm * z);
    return .5 * f * c + .5;
}

// A shift of the whole pixel row, changing with time.
float rowJitter() { return smoothNoise(vec2(time * 10, gl_FragCoord.y)); }

vec3 lensLookup(vec2 c) {
    // Without distortion every channel reads c: one lookup instead of three.
    if (post_lens_distort_k == 0 && post_lens_distort_kcube == 0) return textureLod(color, c, 0.).rgb;
    float aspect = res.x / res.y;
    vec3 result;
    for (int i = 0; i < 3; ++i) {
        result[i] = textureLod(color, lens_distort(aspect, post_lens_distort_k * primaries[i], post_lens_distort_kcube, c), 0.)[i];
    }
    return result;
}

// 1 in the centre, 1 - intensity at the edges.
float vignette(float intensity, vec2 c) { return (1 - intensity) + intensity * 16 * c.x * (1 - c.x) * c.y * (1 - c.y); }

// ---- tone curve

vec3 tonemap(vec3 x) { return (x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F) - E / F; }

// ---- grain

float rand(vec2 v) { return fract(sin(dot(v, vec2(12.9898, 78.233))) * 43758.5453); }

// Gradient noise on the unit grid: a random unit gradient per corner, smootherstep blend.
float classic_noise(vec2 co) {
    vec2 cell = floor(co);
    vec2 f = fract(co);
    float n00 = dot(unitVector(Tau * rand(cell)), f);
    float n01 = dot(unitVector(Tau * rand(cell + vec2(0, 1))), f - vec2(0, 1));
    float n10 = dot(unitVector(Tau * rand(cell + vec2(1, 0))), f - vec2(1, 0));
    float n11 = dot(unitVector(Tau * rand(cell + vec2(1, 1))), f - vec2(1, 1));
    vec2 u = smootherstep(vec2(0), vec2(1), f);
    return mix(mix(n00, n10, u.x), mix(n01, n11, u.x), u.y);
}

float fbm(vec2 c) { return (classic_noise(c) + .5 * classic_noise(2 * c) + .25 * classic_noise(4 * c)) / 1.75; }

vec3 grain(vec2 p) {
    float phi = post_film_grain_frequency;
    return vec3(fbm(phi * (rotMat2D(Tau * .05) * p + 3289 + time * 2938)),
                fbm(phi * (rotMat2D(Tau * .11) * p + time * 2738)),
                fbm(phi * (rotMat2D(Tau * .23) * p + 93829 + time * 2847)));
}

// ---- grading, gradient, strobe

// Lift, gamma and gain of 0.5 each leave the colour unchanged.
vec3 colorGrade(vec3 c, vec3 lift, vec3 gamma, vec3 gain) {
    return pow(max(vec3(0), gain * 2 * (c + (2 * lift - 1) * (1 - c))), 1 / max(gamma * 2, 1e-6));
}

// smoothstep from -spread to spread; a spread of 0 or less is the step it tends to: 0 below x = 0,
// 1 above, 1/2 at 0.
float gradientStep(float spread, float x) { return spread > 0 ? smoothstep(-spread, spread, x) : .5 + .5 * sign(x); }

vec3 gradient(vec3 c) {
    vec4 colour1 = vec4(post_gradient_color1_qx_color, post_gradient_alpha1_qx_float);
    vec4 colour2 = vec4(post_gradient_color2_qx_color, post_gradient_alpha2_qx_float);
    vec2 v = vec2(.5) + post_gradient_radial_offset_qx_vec2 - tc;
    pRot(v, post_gradient_rotation_qx_float * Tau);
    if (post_gradient_radial_qx_bool) v.x = length(v);
    float t = gradientStep(max(0, post_gradient_spread_qx_float), v.x + post_gradient_offset_qx_float);
    vec4 g = mix(colour1, colour2, t);
    return mix(c, g.rgb, post_gradient_alpha_qx_float * g.a);
}

vec3 strobe(vec3 c, float s, float gamma) {
    vec3 orig = c;
    c = pow(saturate(c), vec3(1 / gamma));
    c = saturate(1 - c);
    c = pow(c, vec3(gamma));
    c = mix(c, vec3(1), smoothstep(.33, .66, s));
    return mix(c, orig, smoothstep(.66, 1., s));
}

void main() {
    vec2 tc_lens = tc;
    vec2 tc_vignette = tc;
    if (post_image_distortion != 0) tc_lens += rowJitter() * post_image_distortion;
    if (post_vignette_distortion != 0) tc_vignette += rowJitter() * post_vignette_distortion;
    out_color = lensLookup(tc_lens);
    out_color *= vignette(post_vignette_intensity, tc_vignette);

    out_color = tonemap(2 * out_color) / tonemap(vec3(W));

    if (!post_disable_grain) {
        float luma = clamp(rgb2luma(out_color), 0, 1);
        out_color += post_film_grain_intensity * pow(1 - luma, post_film_grain_power) * grain(gl_FragCoord.xy);
    }

    out_color = colorGrade(out_color, post_colorgrading_lift, post_colorgrading_gamma, post_colorgrading_gain);

    // At alpha 0 the gradient is invisible.
    if (post_gradient_alpha_qx_float != 0) out_color = gradient(out_color);

    float s = fract(post_strobo);
    if (s > 0) out_color = strobe(out_color, s, post_strobo_gamma);
}
