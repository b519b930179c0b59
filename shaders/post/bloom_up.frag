// bloom_up_6 .. bloom_up_0: one level of the bloom pyramid on the way up, twice the size of its
// input, by a tent filter of unit gain whose radius grows with the wavelength of each colour
// channel, so red glows wider than blue; every level but the coarsest adds the level built
// before it (built with ADD_PREVIOUS defined, it reads that upsample as `previous`).

layout(location = 0) uniform vec2 res;     // pixels
layout(location = 67) uniform float time;  // beats
vec2 tc = gl_FragCoord.xy / res;

// input color: vec3, half the size of this target
// input previous: vec3, the same size as color (with ADD_PREVIOUS)

layout(location = 0) out vec3 out_color;

const vec3 primaries = vec3(610, 550, 440) / 440;  // wavelengths of red, green, blue over blue's

// pixelSize is half a texel of the source.
vec3 upsample(sampler2D source, vec2 position, vec2 pixelSize) {
    vec3 result = .25 * textureLod(source, position, 0.).rgb;
    for (int i = 0; i < 3; ++i) {
        vec2 r = pixelSize * post_bloom_radius * primaries[i];
        float edges = textureLod(source, position - vec2(0, r.y), 0.)[i] + textureLod(source, position + vec2(0, r.y), 0.)[i]
                    + textureLod(source, position - vec2(r.x, 0), 0.)[i] + textureLod(source, position + vec2(r.x, 0), 0.)[i];
        float corners = textureLod(source, position - r, 0.)[i] + textureLod(source, position + vec2(r.x, -r.y), 0.)[i]
                      + textureLod(source, position + vec2(-r.x, r.y), 0.)[i] + textureLod(source, position + r, 0.)[i];
        result[i] += edges / 8 + corners / 16;
    }
    return result;
}

void main() {
    out_color = upsample(color, tc, 1 / res);
#ifdef ADD_PREVIOUS
    out_color += textureLod(previous, tc, 0.).rgb;
#endif
}
