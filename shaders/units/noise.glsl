// noise: random numbers and noise computed from a 32-bit integer hash alone (no textures).
// Provides hash, uintToFloat, rand of int, ivec2 and ivec3 (in [0, 1)), valueNoise (the float
// form in [0, 1), the vec2 and vec3 forms in [-1, 1)), smoothNoise (simplex noise of vec2 and
// vec3, roughly in [-1, 1]), valueFbm and smoothFbm (three octaves), and the table
// simplexGradients. Needs nothing. Signed integers enter the hash by their bit pattern; uint
// arithmetic wraps modulo 2^32.

const vec3 simplexGradients[12] = vec3[](
    vec3(1, 1, 0), vec3(-1, 1, 0), vec3(1, -1, 0), vec3(-1, -1, 0),
    vec3(1, 0, 1), vec3(-1, 0, 1), vec3(1, 0, -1), vec3(-1, 0, -1),
    vec3(0, 1, 1), vec3(0, -1, 1), vec3(0, 1, -1), vec3(0, -1, -1));

// Jenkins' 32-bit integer hash
uint hash(uint a) {
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4f09u) ^ (a >> 16);
    return a;
}

// the low 20 bits as a fraction in [0, 1)
float uintToFloat(uint x) { return float(x & 0xfffffu) / 1048576.0; }

float rand(int x) { return uintToFloat(hash(uint(x))); }
float rand(ivec2 x) { return uintToFloat(hash(uint(x.x) + hash(uint(x.y)))); }
float rand(ivec3 x) { return uintToFloat(hash(uint(x.x) + hash(uint(x.y) + hash(uint(x.z))))); }

// ---- value noise: random values at the lattice points, interpolated linearly (no fade curve)

float valueNoise(float p) {
    int i = int(floor(p));
    return mix(rand(i), rand(i + 1), fract(p));
}

float valueNoise(vec2 p) {
    ivec2 i = ivec2(floor(p));
    vec2 d = fract(p);
    float a = rand(i);
    float b = rand(i + ivec2(1, 0));
    float c = rand(i + ivec2(0, 1));
    float e = rand(i + ivec2(1, 1));
    return mix(mix(a, b, d.x), mix(c, e, d.x), d.y) * 2 - 1;
}

float valueNoise(vec3 p) {
    ivec3 i = ivec3(floor(p));
    vec3 d = fract(p);
    float y0 = mix(mix(rand(i), rand(i + ivec3(1, 0, 0)), d.x),
                   mix(rand(i + ivec3(0, 1, 0)), rand(i + ivec3(1, 1, 0)), d.x), d.y);
    float y1 = mix(mix(rand(i + ivec3(0, 0, 1)), rand(i + ivec3(1, 0, 1)), d.x),
                   mix(rand(i + ivec3(0, 1, 1)), rand(i + ivec3(1, 1, 1)), d.x), d.y);
    return mix(y0, y1, d.z) * 2 - 1;
}

// ---- simplex noise

float simplexCorner(vec2 d, ivec2 i) {
    float t = max(0, .5 - dot(d, d));
    t *= t;
    uint g = hash(uint(i.x) + hash(uint(i.y))) % 12u;
    return t * t * dot(simplexGradients[g].xy, d);
}

float smoothNoise(vec2 p) {
    const float F2 = .5 * (sqrt(3.) - 1);
    const float G2 = (3 - sqrt(3.)) / 6;
    ivec2 i = ivec2(floor(p + (p.x + p.y) * F2));
    p -= vec2(i) - float(i.x + i.y) * G2;
    ivec2 i1 = p.x > p.y ? ivec2(1, 0) : ivec2(0, 1);
    float n = simplexCorner(p, i);
    n += simplexCorner(p - vec2(i1) + G2, i + i1);
    n += simplexCorner(p - 1 + 2 * G2, i + ivec2(1));
    return 70 * n;
}

float simplexCorner(vec3 d, ivec3 i) {
    float t = max(0, .6 - dot(d, d));
    t *= t;
    uint g = hash(uint(i.x) + hash(uint(i.y) + hash(uint(i.z)))) % 12u;
    return t * t * dot(simplexGradients[g], d);
}

float smoothNoise(vec3 p) {
    const float F3 = 1. / 3;
    const float G3 = 1. / 6;
    ivec3 i = ivec3(floor(p + (p.x + p.y + p.z) * F3));
    p -= vec3(i) - float(i.x + i.y + i.z) * G3;
    vec3 g = step(p.yzx, p);
    ivec3 i1 = ivec3(min(g, (1 - g).zxy));
    ivec3 i2 = ivec3(max(g, (1 - g).zxy));
    float n = simplexCorner(p, i);
    n += simplexCorner(p - vec3(i1) + G3, i + i1);
    n += simplexCorner(p - vec3(i2) + 2 * G3, i + i2);
    n += simplexCorner(p - 1 + 3 * G3, i + ivec3(1));
    return 32 * n;
}

// ---- fractal sums: octaves 1, 1/2, 1/4 at doubling frequency, divided by 1.75

float valueFbm(vec2 p) { return (valueNoise(p) + .5 * valueNoise(p * 2) + .25 * valueNoise(p * 4)) / 1.75; }
float valueFbm(vec3 p) { return (valueNoise(p) + .5 * valueNoise(p * 2) + .25 * valueNoise(p * 4)) / 1.75; }
float smoothFbm(vec2 p) { return (smoothNoise(p) + .5 * smoothNoise(p * 2) + .25 * smoothNoise(p * 4)) / 1.75; }
float smoothFbm(vec3 p) { return (smoothNoise(p) + .5 * smoothNoise(p * 2) + .25 * smoothNoise(p * 4)) / 1.75; }
