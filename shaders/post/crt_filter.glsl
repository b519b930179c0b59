// CRT filter: a picture shown on an emulated coarse display. Each emulated pixel is sampled at
// its lower-left corner, spread horizontally by a Gaussian of sharpness hardPix over 3 or 5
// neighbours, and the three nearest scanlines are added with Gaussian weights of sharpness
// hardScan (not normalised, so the picture darkens between lines); Mask gives the coloured
// shadow mask of the window pixel. Outside the unit square the display is black. Needs nothing;
// the passes that show it pass their texture and display.

struct CrtDisplay {
    vec2 emulatedRes;  // emulated pixels across the frame
    float hardScan;    // scanline sharpness: exp2 scale, negative
    float hardPix;     // horizontal pixel sharpness: exp2 scale, negative
    float maskDark;    // mask level of the two dimmed channels
    float maskLight;   // mask level of the lit channel
};

// The emulated pixel at offset off (emulated pixels) from the one holding pos.
vec3 Fetch(sampler2D S, CrtDisplay d, vec2 pos, vec2 off) {
    vec2 q = floor(pos * d.emulatedRes + off) / d.emulatedRes;
    if (max(abs(q.x - .5), abs(q.y - .5)) > .5) return vec3(0);
    return textureLod(S, q, 0.).rgb;
}

// Signed distance from pos to the centre of its emulated pixel, in emulated pixels.
vec2 Dist(CrtDisplay d, vec2 pos) {
    pos *= d.emulatedRes;
    return -((pos - floor(pos)) - .5);
}

float Gaus(float x, float scale) { return exp2(scale * x * x); }

// The row of emulated pixels at vertical offset off, radius pixels either side, weighted by a
// normalised Gaussian.
vec3 Horz(sampler2D S, CrtDisplay d, vec2 pos, float off, int radius) {
    float dx = Dist(d, pos).x;
    vec3 sum = vec3(0);
    float weights = 0;
    for (int k = -radius; k <= radius; ++k) {
        float w = Gaus(dx + k, d.hardPix);
        sum += w * Fetch(S, d, pos, vec2(k, off));
        weights += w;
    }
    return sum / weights;
}

float Scan(CrtDisplay d, vec2 pos, float off) { return Gaus(Dist(d, pos).y + off, d.hardScan); }

// The three nearest scanlines.
vec3 Tri(sampler2D S, CrtDisplay d, vec2 pos) {
    return Horz(S, d, pos, -1, 1) * Scan(d, pos, -1) + Horz(S, d, pos, 0, 2) * Scan(d, pos, 0)
         + Horz(S, d, pos, 1, 1) * Scan(d, pos, 1);
}

// Shadow mask at window pixel p: repeats every 6 pixels along a row, shifted by 3 per row.
vec3 Mask(CrtDisplay d, vec2 p) {
    float f = fract((p.x + 3 * p.y) / 6);
    vec3 mask = vec3(d.maskDark);
    if (f < .333) mask.r = d.maskLight;
    else if (f < .666) mask.g = d.maskLight;
    else mask.b = d.maskLight;
    return mask;
}
