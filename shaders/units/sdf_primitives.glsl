// sdf_primitives: distances of shapes centred on the origin: fX of 3-D shapes, f2X of 2-D ones.
// Every fX returns a distance bound, negative inside; the plain forms are Euclidean where the
// shape allows, while the Edge forms are cheaper max-of-planes bounds, exact on the faces and too
// small near edges and corners. Exceptions: f2Supershape corrects only to first order, and
// fCone, fConeAngle, fPyramid, fOctahedron and the prisms' 2-D outlines are plane bounds as well.
// "Capped" prisms have their axis along y and half height h; r of a prism runs from centre to
// vertex. Provides the f/f2 forms of sphere, cylinder, corner, box, plane, tri-, quad-, penta-
// and hexprism, supershape, torus variants, cones, lines, octahedron, spiral, spheroid and
// pyramid. Needs Tau, minV, maxV, max3, saturate, unitVector (common), pDomrep (sdf_domain) and
// opIntersectEuclid (sdf_combine).

float fSphere(vec3 p, float r) { return length(p) - r; }
float f2Sphere(vec2 p, float r) { return length(p) - r; }

float fCylinder(vec3 p, float r, float h) { return opIntersectEuclid(f2Sphere(p.xz, r), abs(p.y) - h); }
float fCylinderEdge(vec3 p, float r, float h) { return max(f2Sphere(p.xz, r), abs(p.y) - h); }

// ---- corners and boxes

float fCorner(vec3 p) { return min(maxV(p), 0) + length(max(p, 0)); }
float f2Corner(vec2 p) { return min(maxV(p), 0) + length(max(p, 0)); }
float fCornerRounded(vec3 p, float r) { return fCorner(p + r) - r; }
float fCornerRounded2(vec2 p, float r) { return f2Corner(p + r) - r; }
float fCornerEdge(vec3 p) { return maxV(p); }
float f2CornerEdge(vec2 p) { return maxV(p); }

float fBox(vec3 p, vec3 r) { return fCorner(abs(p) - r); }
float fBox(vec3 p, float rx, float ry, float rz) { return fBox(p, vec3(rx, ry, rz)); }
float fBox(vec3 p, float r) { return fBox(p, vec3(r)); }
float f2Box(vec2 p, vec2 r) { return f2Corner(abs(p) - r); }
float f2Box(vec2 p, float rx, float ry) { return f2Box(p, vec2(rx, ry)); }
float f2Box(vec2 p, float r) { return f2Box(p, vec2(r)); }

float fBoxRounded(vec3 p, vec3 r, float rCorner) { return fBox(p, r - rCorner) - rCorner; }
float fBoxRounded(vec3 p, float r, float rCorner) { return fBoxRounded(p, vec3(r), rCorner); }
float f2BoxRounded(vec2 p, vec2 r, float rCorner) { return f2Box(p, r - rCorner) - rCorner; }
float f2BoxRounded(vec2 p, float r, float rCorner) { return f2BoxRounded(p, vec2(r), rCorner); }

float fBoxEdge(vec3 p, vec3 r) { return maxV(abs(p) - r); }
float fBoxEdge(vec3 p, float rx, float ry, float rz) { return fBoxEdge(p, vec3(rx, ry, rz)); }
float fBoxEdge(vec3 p, float r) { return fBoxEdge(p, vec3(r)); }
float f2BoxEdge(vec2 p, vec2 r) { return maxV(abs(p) - r); }
float f2BoxEdge(vec2 p, float rx, float ry) { return f2BoxEdge(p, vec2(rx, ry)); }
float f2BoxEdge(vec2 p, float r) { return f2BoxEdge(p, vec2(r)); }

// ---- planes (n of unit length)

float fPlane(vec3 p, vec3 n) { return dot(p, n); }
float f2Plane(vec2 p, vec2 n) { return dot(p, n); }
float fPlaneAngle(vec3 p, float phi, float theta) { return fPlane(p, unitVector(phi, theta)); }
float f2PlaneAngle(vec2 p, float phi) { return f2Plane(p, unitVector(phi)); }

// ---- prisms

float f2Triprism(vec2 p, float r) { return max(f2PlaneAngle(vec2(abs(p.x), p.y), Tau / 12), -p.y) - .5 * r; }
float fTriprism(vec3 p, float r, float h) { return opIntersectEuclid(f2Triprism(p.xz, r), abs(p.y) - h); }
float fTriprismEdge(vec3 p, float r, float h) { return max(f2Triprism(p.xz, r), abs(p.y) - h); }

float f2Quadprism(vec2 p, float r) { return dot(abs(p), vec2(sqrt(.5))) - r * sqrt(.5); }

float f2Pentaprism(vec2 p, float r) {
    vec2 q = vec2(abs(p.x), p.y);
    return max3(f2PlaneAngle(q, radians(54.)), -p.y, f2PlaneAngle(q, radians(-18.))) - r * cos(Tau / 10);
}
float fPentaprism(vec3 p, float r, float h) { return opIntersectEuclid(f2Pentaprism(p.xz, r), abs(p.y) - h); }
float fPentaprismEdge(vec3 p, float r, float h) { return max(f2Pentaprism(p.xz, r), abs(p.y) - h); }

// vertices at (+-r, 0) and (+-r/2, +-r cos 30°), flat sides at y = +-r cos 30°
float f2Hexprism(vec2 p, float r) {
    vec2 q = abs(p);
    return max(f2PlaneAngle(q, Tau / 12), q.y) - r * cos(Tau / 12);
}
float fHexprism(vec3 p, float r, float h) { return opIntersectEuclid(f2Hexprism(p.xz, r), abs(p.y) - h); }
float fHexprismEdge(vec3 p, float r, float h) { return max(f2Hexprism(p.xz, r), abs(p.y) - h); }

// superformula outline, distance corrected by the radius' first derivative
float f2Supershape(vec2 p, float a, float b, float m, float n1, float n2, float n3) {
    float phi = atan(p.y, p.x);
    float d = length(p);
    float m4 = m / 4;
    float c = cos(m4 * phi);
    float s = sin(m4 * phi);
    float ca = c / a;
    float sb = s / b;
    float gc = ca < 0 ? -1 : 1;
    float gs = sb < 0 ? -1 : 1;
    float A = pow(ca * gc, n2);
    float B = pow(sb * gs, n3);
    float rw = A + B;
    float r = pow(rw, -1 / n1);
    float k = -n2 * (A / (ca * gc)) * gc / a * s;
    float l = n3 * (B / (sb * gs)) * gs / b * c;
    float pre = m4 / n1 * r / rw;
    float dr2 = pre * pre * (k * k + 2 * k * l + l * l);
    return (d - r) / sqrt(1 + dr2);
}

// ---- tori

float fTorus(vec3 p, float rBig, float rSmall) { return f2Sphere(vec2(f2Sphere(p.xz, rBig), p.y), rSmall); }
float fTorus(vec3 p, vec2 r) { return fTorus(p, r.x, r.y); }
float fTorusBox(vec3 p, float rBig, float rSmall) { return f2Box(vec2(f2BoxEdge(p.xz, rBig), p.y), rSmall); }
float fTorusSphereBox(vec3 p, float rBig, float rSmall) { return f2Box(vec2(f2Sphere(p.xz, rBig), p.y), rSmall); }
float fTorusPartial(vec3 p, float rBig, float rSmall, float halfAngle) {
    float a = atan(p.z, p.x);
    a -= clamp(a, -halfAngle, halfAngle);
    p.xz = length(p.xz) * unitVector(a);
    p.x -= rBig;
    return fSphere(p, rSmall);
}

// ---- cones and lines

float fCone(vec3 p, vec2 n) { return f2Plane(vec2(length(p.xz), p.y), n); }
float fConeAngle(vec3 p, float angle) { return f2PlaneAngle(vec2(length(p.xz), p.y), angle); }
float fConeCapped(vec3 p, float rBig, float rSmall, float h) {
    float a = rBig - rSmall;
    float b = 2 * h;
    float s = sqrt(a * a + b * b);
    vec2 n = vec2(b / s, a / s);
    vec3 q = p;
    q.y -= rSmall * n.x / n.y + h;
    return max(fCone(q, n), abs(p.y) - h);
}

// segment from the origin to v, inflated by r
float fLine(vec3 p, float r, vec3 v) {
    float h = saturate(dot(p, v) / dot(v, v));
    return fSphere(p - v * h, r);
}
float fLineX(vec3 p, float r, float h) {
    p.x -= clamp(p.x, -h, h);
    return fSphere(p, r);
}
float fLineCone(vec3 p, float r, float h, vec2 n) {
    float a = r * n.x / n.y;
    p.x = abs(p.x);
    p.x -= min(h, p.x) + a;
    return fCone(p.yxz, n);
}
float fLineConeAngle(vec3 p, float r, float h, float angle) { return fLineCone(p, r, h, unitVector(angle)); }

// ---- others

float fOctahedron(vec3 p, float r) {
    const vec2 k = vec2(.816496581, .577350269);
    vec3 q = abs(p);
    q.y -= r;
    return max(f2Plane(q.xy, k), f2Plane(q.zy, k));
}

float fSpiral(vec3 p, float dist, float r) {
    vec2 q = vec2(length(p.xz) - atan(p.z, p.x) * dist / Tau, p.y);
    pDomrep(q.x, dist);
    return f2Sphere(q, r);
}

// l: half the distance of the foci, which lie on x
float f2Spheroid(vec2 p, float l, float r) { return (length(p - vec2(l, 0)) + length(p + vec2(l, 0))) * .5 - r; }
float fSpheroid(vec3 p, float l, float r) { return (length(p - vec3(l, 0, 0)) + length(p + vec3(l, 0, 0))) * .5 - r; }

float fPyramid(vec3 p, float h, float phi) {
    vec3 q = p;
    q.xz = abs(q.xz);
    q.y -= h;
    return max(f2PlaneAngle(q.xy, phi), f2PlaneAngle(q.zy, phi));
}
