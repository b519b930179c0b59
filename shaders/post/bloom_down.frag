// bloom_down_1 .. bloom_down_7: one level of the bloom pyramid, half the size of its input, by
// a 13-tap filter: five overlapping groups of four bilinear taps, the inner group weighted 1/2
// and the four outer ones 1/8 each (unit gain). Built with
// KARIS defined: the first level averages each group with weights 1 / (1 + luma), so a single
// very bright pixel cannot dominate the glow.

// input color: vec3, twice the size of this target

layout(location = 0) out vec3 out_color;

vec3 karis_average(vec3 a, vec3 b, vec3 c, vec3 d) {
    float wa = 1 / (1 + rgb2luma(a));
    float wb = 1 / (1 + rgb2luma(b));
    float wc = 1 / (1 + rgb2luma(c));
    float wd = 1 / (1 + rgb2luma(d));
    return (a * wa + b * wb + c * wc + d * wd) / (wa + wb + wc + wd);
}

vec3 average(vec3 a, vec3 b, vec3 c, vec3 d, bool karis) { return karis ? karis_average(a, b, c, d) : .25 * (a + b + c + d); }

// s is one texel of the source.
vec3 downsample(sampler2D source, vec2 center, vec2 s, bool karis) {
    vec3 outerTopLeft = textureLod(source, center + vec2(-2, -2) * s, 0.).rgb;
    vec3 outerTopRight = textureLod(source, center + vec2(2, -2) * s, 0.).rgb;
    vec3 outerBottomLeft = textureLod(source, center + vec2(-2, 2) * s, 0.).rgb;
    vec3 outerBottomRight = textureLod(source, center + vec2(2, 2) * s, 0.).rgb;
    vec3 top = textureLod(source, center + vec2(0, -1) * s, 0.).rgb;
    vec3 right = textureLod(source, center + vec2(1, 0) * s, 0.).rgb;
    vec3 left = textureLod(source, center + vec2(-1, 0) * s, 0.).rgb;
    vec3 bottom = textureLod(source, center + vec2(0, 1) * s, 0.).rgb;
    vec3 middle = textureLod(source, center, 0.).rgb;
    vec3 innerTopLeft = textureLod(source, center + vec2(-1, -1) * s, 0.).rgb;
    vec3 innerTopRight = textureLod(source, center + vec2(1, -1) * s, 0.).rgb;
    vec3 innerBottomLeft = textureLod(source, center + vec2(-1, 1) * s, 0.).rgb;
    vec3 innerBottomRight = textureLod(source, center + vec2(1, 1) * s, 0.).rgb;

    vec3 inner = average(innerTopLeft, innerTopRight, innerBottomLeft, innerBottomRight, karis);
    vec3 topLeft = average(outerTopLeft, top, left, middle, karis);
    vec3 topRight = average(outerTopRight, top, right, middle, karis);
    vec3 bottomLeft = average(outerBottomLeft, bottom, left, middle, karis);
    vec3 bottomRight = average(outerBottomRight, bottom, right, middle, karis);
    return .5 * inner + .125 * (topLeft + topRight + bottomLeft + bottomRight);
}

void main() { out_color = downsample(color, tc, .5 / res, KARIS); }
