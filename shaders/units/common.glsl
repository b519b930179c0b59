// common: constants, small scalar and vector functions, shaping curves and colour conversions.
// Provides Pi, Tau, Euler, Golden_Ratio, Inf (a large finite distance, the start of every
// distance accumulation), HalfFloatMax (the largest value a half-float target holds);
// minV/maxV, min3..max4, sum, mult, square, rcp, lengthN, saturate, linstep, smootherstep, pdot,
// sgn (0 gives +1), safeNormalize, rotMat2D, unitVector; almostIdentity, impulse, cubicPulse, expStep, parabola,
// powerCurve(Unnormalized); rgb2luma, rgb2hsv, hsv2rgb. Needs nothing. Vector forms work per
// component unless their comment says otherwise.

const float Pi = 3.14159265359;
const float Tau = 6.28318530718;  // 2 Pi, the angle unit of most animated angles
const float Euler = 2.71828182846;
const float Golden_Ratio = 1.61803398875;
const float Inf = 1e3;
// What every render target holds: a larger value is stored as 65504 by some drivers and as
// infinity by others, so the programs write no more than this.
const float HalfFloatMax = 65504.;

// ---- scalar and vector functions

float minV(vec2 v) { return min(v.x, v.y); }
float minV(vec3 v) { return min(min(v.x, v.y), v.z); }
float maxV(vec2 v) { return max(v.x, v.y); }
float maxV(vec3 v) { return max(max(v.x, v.y), v.z); }

float min3(float a, float b, float c) { return min(min(a, b), c); }
float max3(float a, float b, float c) { return max(max(a, b), c); }
float min4(float a, float b, float c, float d) { return min(min(a, b), min(c, d)); }
float max4(float a, float b, float c, float d) { return max(max(a, b), max(c, d)); }

float sum(vec2 v) { return v.x + v.y; }
float sum(vec3 v) { return v.x + v.y + v.z; }
float mult(vec2 v) { return v.x * v.y; }
float mult(vec3 v) { return v.x * v.y * v.z; }

float square(float x) { return x * x; }
vec2 square(vec2 x) { return x * x; }
vec3 square(vec3 x) { return x * x; }

float rcp(float x) { return 1 / x; }
vec2 rcp(vec2 x) { return 1 / x; }
vec3 rcp(vec3 x) { return 1 / x; }

float lengthN(vec2 p, float n) { return pow(sum(pow(abs(p), vec2(n))), 1 / n); }
float lengthN(vec3 p, float n) { return pow(sum(pow(abs(p), vec3(n))), 1 / n); }

float saturate(float x) { return clamp(x, 0, 1); }
vec2 saturate(vec2 x) { return clamp(x, 0, 1); }
vec3 saturate(vec3 x) { return clamp(x, 0, 1); }

float linstep(float edge0, float edge1, float x) { return clamp((x - edge0) / (edge1 - edge0), 0, 1); }

float smootherstep(float edge0, float edge1, float x) {
    float t = linstep(edge0, edge1, x);
    return t * t * t * (t * (t * 6 - 15) + 10);
}
vec2 smootherstep(vec2 edge0, vec2 edge1, vec2 x) {
    vec2 t = clamp((x - edge0) / (edge1 - edge0), 0, 1);
    return t * t * t * (t * (t * 6 - 15) + 10);
}

float pdot(vec2 a, vec2 b) { return max(0, dot(a, b)); }
float pdot(vec3 a, vec3 b) { return max(0, dot(a, b)); }

// Unlike sign(), zero counts as positive: mirrored cells never collapse to a factor of 0.
float sgn(float x) { return x < 0 ? -1 : 1; }
vec2 sgn(vec2 v) { return vec2(sgn(v.x), sgn(v.y)); }
vec3 sgn(vec3 v) { return vec3(sgn(v.x), sgn(v.y), sgn(v.z)); }

// normalize(v), or `fallback` (a unit vector) where v is too short to have a direction: a zero
// vector has none, and normalize(0) is NaN.
vec3 safeNormalize(vec3 v, vec3 fallback) { return normalize(dot(v, v) > 1e-30 ? v : fallback); }

mat2 rotMat2D(float phi) {
    float c = cos(phi);
    float s = sin(phi);
    return mat2(c, -s, s, c);
}

vec2 unitVector(float phi) { return vec2(cos(phi), sin(phi)); }
// theta from +y, phi from +x towards +z
vec3 unitVector(float phi, float theta) { return vec3(sin(theta) * cos(phi), cos(theta), sin(theta) * sin(phi)); }
vec3 unitVector(vec2 angles) { return unitVector(angles.x, angles.y); }

// ---- curves

float almostIdentity(float m, float n, float x) {
    if (x > m) return x;
    float a = 2 * n - m;
    float b = 2 * m - 3 * n;
    float t = x / m;
    return (a * t + b) * t * t + n;
}

// peak 1 at x = 1/k
float impulse(float k, float x) {
    float h = k * x;
    return h * exp(1 - h);
}

float cubicPulse(float c, float w, float x) { return 1 - smoothstep(0, 1, abs(x - c) / w); }

float expStep(float k, float n, float x) { return exp(-k * pow(x, n)); }

float parabola(float k, float x) { return pow(4 * x * (1 - x), k); }

float powerCurveUnnormalized(float a, float b, float x) { return pow(x, a) * pow(1 - x, b); }

// peak 1 at x = a/(a + b)
float powerCurve(float a, float b, float x) {
    float k = pow(a + b, a + b) / (pow(a, a) * pow(b, b));
    return k * powerCurveUnnormalized(a, b, x);
}

// ---- colour

float rgb2luma(vec3 c) { return dot(c, vec3(.2126, .7152, .0722)); }

// hue, saturation and value, each in [0, 1]
vec3 rgb2hsv(vec3 c) {
    const vec4 K = vec4(0, -1. / 3, 2. / 3, -1);
    vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    const float e = 1e-10;
    return vec3(abs(q.z + (q.w - q.y) / (6 * d + e)), d / (q.x + e), q.x);
}

vec3 hsv2rgb(vec3 c) {
    const vec4 K = vec4(1, 2. / 3, 1. / 3, 3);
    vec3 p = abs(fract(c.xxx + K.xyz) * 6 - K.www);
    return c.z * mix(K.xxx, clamp(p - K.xxx, 0, 1), c.y);
}
