// sdf_domain: domain operators, which move, turn, repeat and fold the point before a distance is
// measured. Every pX takes the point as inout (a float, vector or 2-D swizzle such as p.xz) and
// changes it in place; most return the repetition cell (integral floats) or the mirror signs
// (-1 or +1 per axis) so the caller can vary the shape per cell. Angles are in radians.
// Provides pTrans, pRot(X/Y/Z), pDomrep(Mirror/Grid/Single/Interval), pMirrorDomrepped,
// pDomrepAngle(WithAtan), pDomrepRadius(WithAtan), pMirror, pMirrorTrans, pMirrorLoco,
// pMirrorGrid, pMirrorAtPlane, pCutAndExtrude, pFlip and pSortAscending. Needs Tau, sgn, saturate
// and unitVector (common).

// ---- moving and turning

void pTrans(inout float p, float d) { p -= d; }
void pTrans(inout vec2 p, vec2 d) { p -= d; }
void pTrans(inout vec2 p, float x, float y) { p -= vec2(x, y); }
void pTrans(inout vec3 p, vec3 d) { p -= d; }
void pTrans(inout vec3 p, float x, float y, float z) { p -= vec3(x, y, z); }

// clockwise by phi: p times rotMat2D(-phi)
void pRot(inout vec2 p, float phi) { p = cos(phi) * p + sin(phi) * vec2(p.y, -p.x); }
void pRotX(inout vec3 p, float phi) { pRot(p.yz, phi); }
void pRotY(inout vec3 p, float phi) { pRot(p.zx, phi); }
void pRotZ(inout vec3 p, float phi) { pRot(p.xy, phi); }

// ---- repetition: cell i spans [(i - 1/2) c, (i + 1/2) c); p becomes the offset from its centre

float pDomrep(inout float p, float c) {
    p += c * .5;
    float i = floor(p / c);
    p = mod(p, c) - c * .5;
    return i;
}
vec2 pDomrep(inout vec2 p, vec2 c) {
    p += c * .5;
    vec2 i = floor(p / c);
    p = mod(p, c) - c * .5;
    return i;
}
vec2 pDomrep(inout vec2 p, float cx, float cy) { return pDomrep(p, vec2(cx, cy)); }
vec3 pDomrep(inout vec3 p, vec3 c) {
    p += c * .5;
    vec3 i = floor(p / c);
    p = mod(p, c) - c * .5;
    return i;
}
vec3 pDomrep(inout vec3 p, float cx, float cy, float cz) { return pDomrep(p, vec3(cx, cy, cz)); }

// Mirrors the cells with an even index (cell 0 included), so neighbouring cells meet seamlessly.
void pMirrorDomrepped(inout float p, float i) { p *= mod(i, 2) * 2 - 1; }
void pMirrorDomrepped(inout vec2 p, vec2 i) { p *= mod(i, 2) * 2 - 1; }
void pMirrorDomrepped(inout vec3 p, vec3 i) { p *= mod(i, 2) * 2 - 1; }

float pDomrepMirror(inout float p, float c) {
    float i = pDomrep(p, c);
    pMirrorDomrepped(p, i);
    return i;
}
vec2 pDomrepMirror(inout vec2 p, vec2 c) {
    vec2 i = pDomrep(p, c);
    pMirrorDomrepped(p, i);
    return i;
}
vec3 pDomrepMirror(inout vec3 p, vec3 c) {
    vec3 i = pDomrep(p, c);
    pMirrorDomrepped(p, i);
    return i;
}

// Ascending order of the three components.
void pSortAscending(inout vec3 p) {
    if (p.x < p.y) {
        if (p.y > p.z) p = p.x < p.z ? p.xzy : p.zxy;
    } else {
        if (p.z < p.y) p = p.zyx;
        else p = p.z < p.x ? p.yzx : p.yxz;
    }
}

// Mirrored repetition folded once more so the components come out sorted: a grid of cells of
// size c / 2, returned as the index of the unmirrored cell pair.
vec2 pDomrepGrid(inout vec2 p, vec2 c) {
    vec2 i = pDomrepMirror(p, c);
    p -= c * .5;
    if (p.x > p.y) p = p.yx;
    return floor(i * .5);
}
vec3 pDomrepGrid(inout vec3 p, vec3 c) {
    vec3 i = pDomrepMirror(p, c);
    p -= c * .5;
    pSortAscending(p);
    return floor(i * .5);
}

// Repeats only the side beyond +c/2; every point with p <= c/2 keeps its place and cell 0.
float pDomrepSingle(inout float p, float c) {
    if (p <= c * .5) return 0;
    return pDomrep(p, c);
}
vec2 pDomrepSingle(inout vec2 p, vec2 c) {
    vec2 q = p;
    vec2 i = pDomrep(q, c);
    bvec2 repeated = greaterThan(p, c * .5);
    p = mix(p, q, repeated);
    return mix(vec2(0), i, repeated);
}
vec3 pDomrepSingle(inout vec3 p, vec3 c) {
    vec3 q = p;
    vec3 i = pDomrep(q, c);
    bvec3 repeated = greaterThan(p, c * .5);
    p = mix(p, q, repeated);
    return mix(vec3(0), i, repeated);
}

// Cells start to end only; points beyond the end cells belong to those cells.
float pDomrepInterval(inout float p, float c, float start, float end) {
    float i = pDomrep(p, c);
    if (i > end) {
        p += c * (i - end);
        i = end;
    } else if (i < start) {
        p += c * (i - start);
        i = start;
    }
    return i;
}
vec2 pDomrepInterval(inout vec2 p, vec2 c, vec2 start, vec2 end) {
    return vec2(pDomrepInterval(p.x, c.x, start.x, end.x), pDomrepInterval(p.y, c.y, start.y, end.y));
}
vec3 pDomrepInterval(inout vec3 p, vec3 c, vec3 start, vec3 end) {
    return vec3(pDomrepInterval(p.x, c.x, start.x, end.x), pDomrepInterval(p.y, c.y, start.y, end.y),
                pDomrepInterval(p.z, c.z, start.z, end.z));
}

// ---- polar repetition

float pDomrepAngleWithAtan(inout vec2 p, float repetitions, float radius, float a) {
    float k = pDomrep(a, Tau / repetitions);
    p = length(p) * unitVector(a);
    p.x -= radius;
    return k;
}
float pDomrepAngle(inout vec2 p, float repetitions, float radius) {
    return pDomrepAngleWithAtan(p, repetitions, radius, atan(p.y, p.x));
}

float pDomrepRadiusWithAtan(inout vec2 p, float c, float a) {
    float r = length(p);
    float k = floor(r / c);
    p = mod(r, c) * unitVector(a);
    return k;
}
float pDomrepRadius(inout vec2 p, float c) { return pDomrepRadiusWithAtan(p, c, atan(p.y, p.x)); }

// ---- mirrors

float pMirror(inout float p) {
    float s = sgn(p);
    p = abs(p);
    return s;
}
vec2 pMirror(inout vec2 p) {
    vec2 s = sgn(p);
    p = abs(p);
    return s;
}
vec3 pMirror(inout vec3 p) {
    vec3 s = sgn(p);
    p = abs(p);
    return s;
}

float pMirrorTrans(inout float p, float c) {
    float s = pMirror(p);
    p -= c;
    return s;
}
vec2 pMirrorTrans(inout vec2 p, vec2 c) {
    vec2 s = pMirror(p);
    p -= c;
    return s;
}
vec3 pMirrorTrans(inout vec3 p, vec3 c) {
    vec3 s = pMirror(p);
    p -= c;
    return s;
}

// Mirrors at both axes and at the diagonal; s.z is -1 where x and y were swapped.
vec3 pMirrorLoco(inout vec2 p, vec2 c) {
    vec3 s;
    s.xy = pMirrorTrans(p, c);
    if (p.y > p.x) {
        p = p.yx;
        s.z = -1;
    } else {
        s.z = 1;
    }
    return s;
}
// Mirrors at the three axes and sorts the components into descending order.
vec3 pMirrorLoco(inout vec3 p, vec3 c) {
    p = p.zyx;
    vec3 s = pMirrorTrans(p, c);
    pSortAscending(p);
    p = p.zyx;
    return s;
}

// Folds the plane so the dominant axis becomes x, then mirrors x: returns (1 if x and y were
// swapped, else 0; the sign of the folded x).
vec2 pMirrorGrid(inout vec2 p, float c) {
    vec2 s = vec2(0);
    if (abs(p.y) > abs(p.x)) {
        p = p.yx;
        s.x = 1;
    }
    s.y = pMirrorTrans(p.x, c);
    p.y *= s.y;
    return s;
}
// Returns (dominant axis 0, 1 or 2 moved to x; the sign of the folded x).
vec2 pMirrorGrid(inout vec3 p, float c) {
    vec3 a = abs(p);
    vec2 s = vec2(0);
    if (a.z > a.x || a.y > a.x) {
        if (a.y > a.z) {
            p = p.yxz;
            s.x = 1;
        } else {
            p = p.zyx;
            s.x = 2;
        }
    }
    s.y = pMirrorTrans(p.x, c);
    p.y *= s.y;
    return s;
}

// Reflects the side below the plane dot(p, n) + offset = 0 onto the side above it.
float pMirrorAtPlane(inout vec3 p, vec3 n, float offset) {
    float d = dot(p, n) + offset;
    if (d < 0) p -= 2 * d * n;
    return sgn(d);
}

// Cuts space at the plane through a with normal v and moves the positive half by v, filling the
// gap with the extruded cut.
float pCutAndExtrude(inout vec3 p, vec3 a, vec3 v) {
    float h = saturate(dot(p - a, v) / dot(v, v));
    p -= v * h;
    return h;
}

void pFlip(inout float p) { p = -p; }
void pFlip(inout vec2 p) { p = -p; }
void pFlip(inout vec3 p) { p = -p; }
