// The distance-field units: domain operators, combinations and primitives on tables of points.
#include "tests/glsl_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Runs GLSL snippets that call distance-field functions and compares the vec4 r each one fills
// with four expected numbers. Every test passes the same shader units, Sdf, with its table to
// expectCases, so a new function in those units needs only a new row. Domain operators change
// their point in place and may return a cell index or sign, so their rows usually put the returned
// value first in r and the changed point after it. A component that a snippet leaves unwritten is
// expected to be 0.
const std::vector<std::string_view> Sdf = {"common", "sdf_domain", "sdf_combine", "sdf_material", "sdf_primitives"};
// Distance from the centre to a flat side of a hexagon whose vertices lie at radius 1, about
// 0.866; the hexagonal prism rows build their expected values from it.
const float Cos30 = std::cos(3.14159265f / 6);

// Cells are centred on multiples of c and half open: a point at +c/2 already belongs to the next
// cell. The interval and single variants clamp the index instead, so a point beyond the last cell
// keeps its full offset from that cell's centre.
TEST(GlslSdfDomain, RepetitionCellsAndBorders) {
    // With c = 2, p = -3.1 gives floor((-3.1 + 1) / 2) = -2 and leaves -3.1 + 4 = 0.9. The mirror
    // rows expect even cells to be negated: 0.4999 in cell 0 becomes -0.4999, and 0.5001 in cell 1
    // becomes 0.5001 - 1 = -0.4999, so both sides meet; their 2e-4 tolerance covers the 1e-4
    // offsets. In the grid row, (2.3, 0.4) has local parts 0.3 and 0.4; -|local| - c/2 gives -0.8
    // and -0.9, sorted to (-0.9, -0.8), and cell 2 belongs to pair 1.
    expectCases(Sdf, "",
                {
                    {"pDomrep c = 2: 0.9 stays in cell 0", "float p = .9; r.x = pDomrep(p, 2); r.y = p;", {0, .9f, 0, 0}},
                    {"pDomrep c = 2: 1.1 is -0.9 in cell 1", "float p = 1.1; r.x = pDomrep(p, 2); r.y = p;", {1, -.9f, 0, 0}},
                    {"pDomrep: c/2 belongs to cell 1", "float p = 1.; r.x = pDomrep(p, 2); r.y = p;", {1, -1, 0, 0}},
                    {"pDomrep of a negative point", "float p = -3.1; r.x = pDomrep(p, 2); r.y = p;", {-2, .9f, 0, 0}},
                    {"pDomrep of a swizzle leaves the other component",
                     "vec3 p = vec3(1.1, 7, -2.9); r.xy = pDomrep(p.zx, vec2(2)); r.zw = p.xy;", {-1, 1, -.9f, 7}},
                    {"pDomrepMirror c = 1 is continuous at 0.5",
                     "float a = .5 - 1e-4, b = .5 + 1e-4; r.x = pDomrepMirror(a, 1); r.y = pDomrepMirror(b, 1); r.z = a; r.w = b;",
                     {0, 1, -.5f, -.5f}, 2e-4f},
                    {"pDomrepMirror c = 1 is continuous at 1.5",
                     "float a = 1.5 - 1e-4, b = 1.5 + 1e-4; r.x = pDomrepMirror(a, 1); r.y = pDomrepMirror(b, 1); r.z = a; r.w = b;",
                     {1, 2, .5f, .5f}, 2e-4f},
                    {"pDomrepInterval 0..0 leaves p (right)", "float p = 4.6; r.x = pDomrepInterval(p, 1, 0, 0); r.y = p;", {0, 4.6f, 0, 0}},
                    {"pDomrepInterval 0..0 leaves p (left)", "float p = -7.3; r.x = pDomrepInterval(p, 1, 0, 0); r.y = p;", {0, -7.3f, 0, 0}},
                    {"pDomrepInterval 0..0 at a border", "float p = .5; r.x = pDomrepInterval(p, 1, 0, 0); r.y = p;", {0, .5f, 0, 0}},
                    {"pDomrepInterval inside the range repeats",
                     "float p = 2.2; r.x = pDomrepInterval(p, 1, -2, 3); r.y = p;", {2, .2f, 0, 0}},
                    {"pDomrepInterval beyond the end belongs to the end cell",
                     "float p = 9.2; r.x = pDomrepInterval(p, 1, -2, 3); r.y = p;", {3, 6.2f, 0, 0}},
                    {"pDomrepInterval vector bounds",
                     "vec2 p = vec2(-9.2, .3); r.xy = pDomrepInterval(p, vec2(1), vec2(-2), vec2(2)); r.zw = p;",
                     {-2, 0, -7.2f, .3f}},
                    {"pDomrepSingle keeps p <= c/2, negatives included",
                     "vec3 p = vec3(-3, .2, .5); r.xyz = p; vec3 i = pDomrepSingle(p, vec3(1)); r.xyz -= p; r.w = maxV(abs(i));",
                     {0, 0, 0, 0}},
                    {"pDomrepSingle repeats beyond c/2", "float p = .7; r.x = pDomrepSingle(p, 1); r.y = p; float q = 2.2; r.z = pDomrepSingle(q, 1); r.w = q;",
                     {1, -.3f, 2, .2f}},
                    {"pDomrepGrid vec2: sorted components, index of the cell pair",
                     "vec2 p = vec2(2.3, .4); r.xy = pDomrepGrid(p, vec2(1)); r.zw = p;", {1, 0, -.9f, -.8f}},
                });
}

// Fixes the sign and axis conventions. pMirrorGrid returns the index of the dominant axis and that
// axis's sign; the sign multiplies the other components too, so the point is turned rather than
// only folded.
TEST(GlslSdfDomain, MirrorsAndTurns) {
    // For (-3, 1) the sign -1 turns both components, giving (3, -1). For (1, -2, -5) with c = 1,
    // axis 2 dominates with sign -1: z becomes 5 - 1 = 4 and moves to x, while y becomes 2. At the
    // plane y = -1, the point y = -2 has signed distance -2 + 1 = -1, which is returned, and its
    // reflection lands on y = 0.
    expectCases(Sdf, "",
                {
                    {"pMirrorGrid (-1, 3), c = 0: y dominates, swap", "vec2 p = vec2(-1, 3); r.xy = pMirrorGrid(p, 0); r.zw = p;", {1, 1, 3, -1}},
                    {"pMirrorGrid (2, -1), c = .5: no swap", "vec2 p = vec2(2, -1); r.xy = pMirrorGrid(p, .5); r.zw = p;", {0, 1, 1.5f, -1}},
                    {"pMirrorGrid (-3, 1), c = 0: x mirrored, y follows", "vec2 p = vec2(-3, 1); r.xy = pMirrorGrid(p, 0); r.zw = p;", {0, -1, 3, -1}},
                    {"pMirrorGrid vec3 moves the dominant z axis to x",
                     "vec3 p = vec3(1, -2, -5); r.xy = pMirrorGrid(p, 1); r.zw = p.xy;", {2, -1, 4, 2}},
                    {"pMirrorTrans", "vec2 p = vec2(-3, 2); r.xy = pMirrorTrans(p, vec2(1)); r.zw = p;", {-1, 1, 2, 1}},
                    {"pMirror of zero is +1", "float p = 0.; r.x = pMirror(p); r.y = p;", {1, 0, 0, 0}},
                    {"pRot turns clockwise", "vec2 p = vec2(1, 0); pRot(p, Pi / 2); r.xy = p; vec3 q = vec3(1, 0, 0); pRotZ(q, Pi / 2); r.zw = q.xy;",
                     {0, -1, 0, -1}},
                    {"pRotY turns z towards -x", "vec3 q = vec3(0, 0, 1); pRotY(q, Pi / 2); r.xyz = q;", {-1, 0, 0, 0}},
                    {"pMirrorAtPlane reflects the lower side", "vec3 p = vec3(0, -2, 0); r.w = pMirrorAtPlane(p, vec3(0, 1, 0), 1); r.xyz = p;",
                     {0, 0, 0, -1}},
                    {"pCutAndExtrude", "vec3 p = vec3(0, 3, 0); r.w = pCutAndExtrude(p, vec3(0, 1, 0), vec3(0, 2, 0)); r.xyz = p;",
                     {0, 1, 0, 1}},
                });
}

// Compares pSortAscending with std::sort on 15 inputs: 6 orders of three distinct values and 3
// orders for each of the three starts that hold a duplicate.
TEST(GlslSdfDomain, TheSortTreeOrdersEveryPermutation) {
    std::vector<GlslCase> cases;
    std::array<float, 3> v = {1, 2, 3};
    // The duplicates sit at the low end in {1, 1, 2} and {-1, 0, -1} and at the high end in {1, 2,
    // 2}, so ties are met on either side of the odd value.
    const std::array<std::array<float, 3>, 4> starts = {{{1, 2, 3}, {1, 1, 2}, {1, 2, 2}, {-1, 0, -1}}};
    for (std::array<float, 3> start : starts) {
        v = start;
        // next_permutation stops when it wraps round to ascending order, so the walk has to begin
        // there. Started from {-1, 0, -1} unsorted, it would miss {-1, -1, 0}.
        std::sort(v.begin(), v.end());
        do {
            // Sorts a copy, because v itself must keep its order for next_permutation to step on
            // from.
            std::array<float, 3> sorted = v;
            std::sort(sorted.begin(), sorted.end());
            char text[160];
            // %g prints these whole numbers without a decimal point, as in vec3(1, 2, 3), which
            // GLSL's vector constructors accept.
            std::snprintf(text, sizeof text, "vec3 p = vec3(%g, %g, %g); pSortAscending(p); r.xyz = p;", static_cast<double>(v[0]),
                          static_cast<double>(v[1]), static_cast<double>(v[2]));
            // The snippet doubles as the case's name, so the name spells out the permutation.
            // Tolerance 0 is fair because sorting only moves values, and small integers are exact
            // in float.
            cases.push_back({text, text, {sorted[0], sorted[1], sorted[2], 0}, 0});
        } while (std::next_permutation(v.begin(), v.end()));
    }
    // All three components lie in cell 0, so -|p| - 0.5 gives -0.95, -0.6 and -0.8, which are then
    // sorted ascending.
    cases.push_back({"pDomrepGrid vec3 sorts", "vec3 p = vec3(.45, .1, .3); pDomrepGrid(p, vec3(1)); r.xyz = p;", {-.95f, -.8f, -.6f, 0}});
    // The absolute values 1, 3, 2 come out largest first, the opposite order to pSortAscending.
    cases.push_back({"pMirrorLoco vec3 sorts descending", "vec3 p = vec3(-1, 3, 2); r.w = pMirrorLoco(p, vec3(0)).x; r.xyz = p;", {3, 2, 1, 1}});
    expectCases(Sdf, "", cases);
}

// Each blend is probed at the seam, where both distances are equal or close, and away from it,
// where it must fall back to the plain minimum or maximum.
TEST(GlslSdfCombine, ChamferAndFriends) {
    // The chamfer plane lies at 45 degrees between the two surfaces, so its distance is (f1 + f2 -
    // r) * s for a union and (f1 + f2 + r) * s for an intersection.
    const float s = std::sqrt(.5f);
    // For two distances of 1 the chamfer gives 1.5 * 0.707 = 1.06, so the plain minimum 1 wins;
    // for 0.2 it gives -0.1 * 0.707 = -0.07 and wins. The smooth blend is deepest at equal
    // distances, where it shifts the result by r / 4: 0.1 - 0.125 = -0.025.
    expectCases(Sdf, "",
                {
                    {"opUnionChamfer of equal distances f = 1, r = .5", "r.x = opUnionChamfer(1, 1, .5);", {std::min(s * 1.5f, 1.f), 0, 0, 0}},
                    {"opUnionChamfer of equal distances f = .2, r = .5", "r.x = opUnionChamfer(.2, .2, .5);", {s * -.1f, 0, 0, 0}},
                    {"opUnionChamfer away from the seam is the union", "r.x = opUnionChamfer(3, -1, .5);", {-1, 0, 0, 0}},
                    {"opIntersectChamfer", "r.x = opIntersectChamfer(-.2, -.2, .5); r.y = opIntersectChamfer(-2, 1, .5);", {s * .1f, 1, 0, 0}},
                    {"opUnionSmooth blends only below r",
                     "r.x = opUnionSmooth(.1, .1, .5); r.y = opUnionSmooth(.6, .1, .5);", {.1f - .5f * .25f, .1f, 0, 0}},
                    {"opIntersectSmooth tests both magnitudes",
                     "r.x = opIntersectSmooth(-.6, .1, .5); r.y = opIntersectSmooth(.1, .1, .5);", {.1f, .1f + .5f * .25f, 0, 0}},
                    {"opUnionEuclid / opIntersectEuclid",
                     "r.x = opUnionEuclid(3, 4); r.y = opIntersectEuclid(3, 4); r.z = opIntersectEuclid(-1, -2);", {3, 5, -1, 0}},
                    {"opUnionStairs joins both shapes away from the seam", "r.x = opUnionStairs(5, -1, .3, 4);", {-1, 0, 0, 0}},
                });
}

// The Edge variants measure to the nearest face plane, while the plain ones give the Euclidean
// distance to edges and corners. The two agree in front of a face and differ beyond a corner.
TEST(GlslSdfPrimitives, HexprismAndBoxes) {
    // From (2, 2, 2) a box of half size 1 is exceeded by 1 on each axis: fBox gives sqrt(3),
    // fBoxEdge gives 1. fHexprismEdge at (2, 0, 0) yields 2 * 0.866 - 0.866 = 0.866, the distance
    // to the slanted side's plane, not the 1 to the vertex.
    expectCases(Sdf, "",
                {
                    {"f2Hexprism r = 1: vertex (1, 0)", "r.x = f2Hexprism(vec2(1, 0), 1);", {0, 0, 0, 0}},
                    {"f2Hexprism r = 1: vertex (.5, cos 30)", "r.x = f2Hexprism(vec2(.5, .8660254), 1);", {0, 0, 0, 0}},
                    {"f2Hexprism r = 1: centre", "r.x = f2Hexprism(vec2(0), 1);", {-Cos30, 0, 0, 0}},
                    {"f2Hexprism r = 1: flat side along y", "r.x = f2Hexprism(vec2(0, -2), 1);", {2 - Cos30, 0, 0, 0}},
                    {"fBox and fBoxEdge at a corner direction", "r.x = fBox(vec3(2), 1); r.y = fBoxEdge(vec3(2), 1);", {std::sqrt(3.f), 1, 0, 0}},
                    {"fBox and fBoxEdge agree on a face", "r.x = fBox(vec3(1.5, .2, -.3), 1); r.y = fBoxEdge(vec3(1.5, .2, -.3), vec3(1));",
                     {.5f, .5f, 0, 0}},
                    {"fBox inside", "r.x = fBox(vec3(0), 1, 2, 3); r.y = fBoxEdge(vec3(.5, 0, 0), 1);", {-1, -.5f, 0, 0}},
                    {"f2Box with one float", "r.x = f2Box(vec2(3, 4) + vec2(.02), .02);", {5, 0, 0, 0}},
                    {"fHexprism capped", "r.x = fHexprism(vec3(0, 3, 0), 1, 1); r.y = fHexprismEdge(vec3(2, 0, 0), 1, 1);",
                     {2, 2 * Cos30 - Cos30, 0, 0}},
                    {"fTorus, fOctahedron vertex, fCylinder",
                     "r.x = fTorus(vec3(3, 0, 0), 2, .5); r.y = fOctahedron(vec3(0, 1, 0), 1); r.z = fCylinder(vec3(0, 2, 0), 1, 1);",
                     {.5f, 0, 1, 0}},
                });
}

}  // namespace

namespace {

// The global forms accumulate into current_dist and current_material, so their rows first set
// calculate_material and a starting distance that the first shape beats: Inf for a union, -5 for
// an intersection. Ties differ by form: the global union keeps the first shape, the pair union
// takes the second.
TEST(GlslSdfMaterial, TaggedUnionsKeepTheRightMaterial) {
    const float s = std::sqrt(.5f);
    // mSubtract(-1, -0.5) is max(-1, 0.5) = 0.5, so the second material wins. In the pair chamfer,
    // (0.1 + 0.1 - 0.5) * s = -0.21 lies below 0.1, so material 9 is chosen; in the global one, (3
    // - 1 - 0.1) * s = 1.34 loses to -1 and material 2 stays.
    expectCases(Sdf, "",
                {
                    {"global mUnion: the first of two equal distances keeps its material",
                     "calculate_material = true; current_dist = Inf; mUnion(2, newMaterialId(1, vec3(0))); mUnion(2, newMaterialId(2, vec3(0)));"
                     "mUnion(3, newMaterialId(3, vec3(0))); r.xy = vec2(current_dist, current_material.id);",
                     {2, 1, 0, 0}},
                    {"global mUnion without material bookkeeping tracks the distance only",
                     "calculate_material = false; current_dist = Inf; mUnion(2, newMaterialId(1, vec3(0))); mUnion(-1, newMaterialId(2, vec3(0)));"
                     "r.xy = vec2(current_dist, current_material.id);",
                     {-1, 0, 0, 0}},
                    {"global mIntersect takes the larger",
                     "calculate_material = true; current_dist = -5.; mIntersect(1, newMaterialId(4, vec3(0))); mIntersect(-2, newMaterialId(5, vec3(0)));"
                     "r.xy = vec2(current_dist, current_material.id);",
                     {1, 4, 0, 0}},
                    {"pair mUnion: ties give the second",
                     "MatWrap w = mUnion(MatWrap(1, newMaterialId(1, vec3(0))), MatWrap(1, newMaterialId(2, vec3(0)))); r.xy = vec2(w.f, w.m.id);",
                     {1, 2, 0, 0}},
                    {"mSubtract negates the second distance",
                     "MatWrap w = mSubtract(MatWrap(-1, newMaterialId(1, vec3(0))), MatWrap(-.5, newMaterialId(2, vec3(0)))); r.xy = vec2(w.f, w.m.id);",
                     {.5f, 2, 0, 0}},
                    {"mUnionChamfer: the chamfer face has its own material and coord (f1, f2, 0)",
                     "MatWrap w = mUnionChamfer(MatWrap(.1, newMaterialId(1, vec3(0))), MatWrap(.1, newMaterialId(2, vec3(0))), .5, 9);"
                     "r = vec4(w.f, w.m.id, w.m.coord.xy);",
                     {s * (.2f - .5f), 9, .1f, .1f}},
                    {"global mUnionChamfer far from the seam keeps the shape's material",
                     "calculate_material = true; current_dist = Inf; mUnion(3, newMaterialId(1, vec3(0)));"
                     "mUnionChamfer(-1, newMaterialId(2, vec3(0)), .1, 9); r.xy = vec2(current_dist, current_material.id);",
                     {-1, 2, 0, 0}},
                    {"defaultMaterial", "Material m = defaultMaterial(vec3(.3)); r = vec4(m.color.x, m.roughness, m.metallic, m.emission.y);",
                     {.3f, .5f, 0, 0}},
                });
}

}  // namespace
