// sdf_combine: operators that join two distances f1 and f2 with a seam of radius r (n counts
// columns or steps); every opX returns a distance. The smooth union blends only where both
// distances are below r, the smooth intersection where both lie within r of their surfaces; the
// chamfer operators apply everywhere. The rounded, chamfer, columns, stairs and euclid seams are
// exact only where the two surfaces meet at right angles. Provides opUnion/opIntersect/opSubtract
// with the suffixes Smooth, Rounded, Chamfer, ChamferSmooth, Columns, Stairs and Euclid, smin,
// smax, and fStairsSeam (the stairs alone, shared with sdf_material). Needs minV, maxV (common)
// and pRot, pDomrep, pDomrepInterval (sdf_domain).

float opUnionSmooth(float f1, float f2, float r) {
    if (f1 < r && f2 < r) {
        float h = clamp(.5 + .5 * (f2 - f1) / r, 0, 1);
        return mix(f2, f1, h) - r * h * (1 - h);
    }
    return min(f1, f2);
}
float opIntersectSmooth(float f1, float f2, float r) {
    if (abs(f1) < r && abs(f2) < r) {
        float h = clamp(.5 - .5 * (f2 - f1) / r, 0, 1);
        return mix(f2, f1, h) + r * h * (1 - h);
    }
    return max(f1, f2);
}
float opSubtractSmooth(float f1, float f2, float r) { return opIntersectSmooth(f1, -f2, r); }
float smin(float f1, float f2, float r) { return opUnionSmooth(f1, f2, r); }
float smax(float f1, float f2, float r) { return opIntersectSmooth(f1, f2, r); }

float opUnionRounded(float f1, float f2, float r) {
    float m = min(f1, f2);
    if (f1 < r && f2 < r) return min(r - distance(vec2(r), vec2(f1, f2)), m);
    return m;
}
float opIntersectRounded(float f1, float f2, float r) {
    float m = max(f1, f2);
    if (f1 > -r && f2 > -r) return max(distance(vec2(-r), vec2(f1, f2)) - r, m);
    return m;
}
float opSubtractRounded(float f1, float f2, float r) { return opIntersectRounded(f1, -f2, r); }

float opUnionChamfer(float f1, float f2, float r) { return min(min(sqrt(.5) * (f1 + f2 - r), f1), f2); }
float opIntersectChamfer(float f1, float f2, float r) { return max(max(sqrt(.5) * (f1 + f2 + r), f1), f2); }
float opSubtractChamfer(float f1, float f2, float r) { return opIntersectChamfer(f1, -f2, r); }

float opUnionChamferSmooth(float f1, float f2, float r) {
    return opUnionSmooth(sqrt(.5) * (f1 + f2 - r), min(f1, f2), .1 * r);
}
float opIntersectChamferSmooth(float f1, float f2, float r) {
    return opIntersectSmooth(sqrt(.5) * (f1 + f2 + r), max(f1, f2), .1 * r);
}
float opSubtractChamferSmooth(float f1, float f2, float r) { return opIntersectChamferSmooth(f1, -f2, r); }

// n columns within radius r
float opUnionColumns(float f1, float f2, float r, float n) {
    float m = min(f1, f2);
    if (f1 < 2 * r && f2 < 2 * r) {
        vec2 q = vec2(f1, f2);
        float radius = sqrt(.5) * r / (n + sqrt(.5) - 1);
        q.y -= r - radius;
        pRot(q, -Tau / 8);
        pDomrepInterval(q.x, 2 * radius, 0, n - 1);
        float columns = min(length(q) - radius, q.y);
        return min(columns, m);
    }
    return m;
}
float opIntersectColumns(float f1, float f2, float r, float n) {
    float m = max(f1, f2);
    if (f1 > -r && f2 > -r) {
        float radius = sqrt(.5) * r / (n + sqrt(.5) - 1);
        vec2 q = vec2(f1 + r, f2 + radius);
        pRot(q, -Tau / 8);
        pDomrepInterval(q.x, 2 * radius, 0, n - 1);
        float columns = min(length(q) - radius, q.y);
        return max(columns, m);
    }
    return m;
}
float opSubtractColumns(float f1, float f2, float r, float n) { return opIntersectColumns(f1, -f2, r, n); }

// The n steps within radius r between the surfaces f1 = q.x and f2 = q.y; q ends as the folded
// 2-D point of the seam.
float fStairsSeam(inout vec2 q, float r, float n) {
    float radius = r / n * sqrt(.5);
    q.y -= r - sqrt(.5) * radius;
    q.x -= sqrt(.5) * radius;
    pRot(q, -Tau / 8);
    pDomrep(q.x, 2 * radius);
    q.x = abs(q.x);
    float steps = dot(q, vec2(sqrt(.5))) - radius * sqrt(.5);
    return min(steps, q.y);
}
float opUnionStairs(float f1, float f2, float r, float n) {
    vec2 q = vec2(f1, f2);
    return min(fStairsSeam(q, r, n), min(f1, f2));
}
float opIntersectStairs(float f1, float f2, float r, float n) { return -opUnionStairs(-f1, -f2, r, n); }
float opSubtractStairs(float f1, float f2, float r, float n) { return opIntersectStairs(f1, -f2, r, n); }

float opUnionEuclid(float f1, float f2) {
    vec2 q = vec2(f1, f2);
    return max(minV(q), 0) - length(min(q, 0));
}
float opIntersectEuclid(float f1, float f2) {
    vec2 q = vec2(f1, f2);
    return min(maxV(q), 0) + length(max(q, 0));
}
float opSubtractEuclid(float f1, float f2) { return opIntersectEuclid(f1, -f2); }
