// The scene units at work: camera rays and pixel footprints, quaternion rotation, the sphere
// tracer and the ground plane, the spot light and GGX terms, and the per-pixel driver.
#include "embedded/glsl_test_texts.h"
#include "gl/gl.h"
#include "shaders/units.h"
#include "tests/glsl_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

using Vec3 = std::array<float, 3>;

// The set's order is kept, because composeTestSource joins the units in the order given. The
// result of findSet is used unchecked, so a set named "scene" has to exist.
const std::vector<std::string_view> SceneUnits(shader_units::findSet("scene")->units.begin(),
                                               shader_units::findSet("scene")->units.end());
const std::string Parameters = glsl_test_texts::scene_parameters.text();
// Floats near 1e30 lie about 7.6e22 apart, so with the default tolerance of 1e-5 a miss has to
// return exactly this value.
constexpr float NoHit = 1e30f;  // what a march answers for a miss

// Must equal the layout location written in SphereScene; Camera::set uses the number directly
// instead of looking the name up.
constexpr int TestRoughness = 200;  // the test scene's own location

// One unit sphere at (0, 1, -5) and the test's own material and lighting hooks: applyLights hands
// back what the driver passed it. Farther than .5 from the sphere the march takes fSceneFar's
// distance, nearer fScene's.
const char* const SphereScene = R"(
layout(location = 200) uniform float test_roughness;
float fScene(vec3 p) {
    mUnion(fSphere(p - vec3(0, 1, -5), 1), newMaterialId(7, p));
    return current_dist;
}
bool fSceneFar(vec3 p, out float f) {
    f = min(Inf, fSphere(p - vec3(0, 1, -5), 1));
    return f > .5;
}
Material getMaterial(MaterialId m) {
    Material material = defaultMaterial(vec3(m.id));
    material.roughness = test_roughness;
    return material;
}
bool sceneNeedsNormals() { return true; }
vec3 applyLights(vec3 origin, float marched, vec3 direction, vec3 hit, vec3 normal, MaterialId materialId, Material material) {
    return vec3(material.roughness, float(hit_ground_plane) + 10 * normal.y, marched);
}
vec3 applyAfterEffects(vec3 origin, float marched, vec3 direction, vec3 color) { return color; }
)";

// Uniform values for one draw. With the defaults the eye is at (0, 1, 0) and looks down -z at the
// sphere centred on (0, 1, -5), whose front is therefore exactly 4 away. Tests change single
// fields and draw again.
struct Camera {
    Vec3 position = {0, 1, 0};
    std::array<float, 4> rotation = {0, 0, 0, 1};
    float focalLength = 1.0f;  // 41.7 screen widths: thin pixels
    bool groundPlane = true;
    bool mode2D = false;
    float width2D = 8;
    float exposure = 0;
    float roughness = .5f;

    // Writes to whichever program is current, so it is called from evaluate's setUniforms
    // callback. Shake is fixed at 0 because the expected directions from pixelDirection have no
    // term for it.
    void set() const {
        glUniform3f(uniformLocation("camera_position"), position[0], position[1], position[2]);
        glUniform4f(uniformLocation("camera_rotation"), rotation[0], rotation[1], rotation[2], rotation[3]);
        glUniform1f(uniformLocation("camera_focal_length"), focalLength);
        glUniform1f(uniformLocation("main_marching_distance"), 100);
        glUniform1i(uniformLocation("main_ground_plane_enabled_qx_bool"), groundPlane);
        glUniform1i(uniformLocation("aman_2D_mode_qx_bool"), mode2D);
        glUniform1f(uniformLocation("aman_2D_camera_width_qx_float"), width2D);
        glUniform1f(uniformLocation("camera_shake_intensity_qx_float"), 0);
        glUniform1f(uniformLocation("camera_exposure_qx_float"), exposure);
        glUniform1f(TestRoughness, roughness);
    }
};

// The vector must not be zero, as the division would then give NaN.
Vec3 normalize(Vec3 v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / l, v[1] / l, v[2] / l};
}

// Rodrigues' formula: v turned by angle about the unit axis k (right-handed).
Vec3 rotate(Vec3 v, Vec3 k, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    // For a quarter turn of (0, 0, -1) about (0, 1, 0), kv is 0 and kxv is (-1, 0, 0), so the
    // result is (-1, 0, 0). The same turn is checked against pQuatRotate below.
    const float kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    const Vec3 kxv = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    Vec3 out;
    for (size_t i = 0; i < 3; ++i) out[i] = v[i] * c + kxv[i] * s + k[i] * kv * (1 - c);
    return out;
}

// Stored as x, y, z, w with the scalar last, and the axis must have unit length. A quarter turn
// about +y gives (0, .7071, 0, .7071).
std::array<float, 4> quaternion(Vec3 axis, float angle) {
    return {axis[0] * std::sin(angle / 2), axis[1] * std::sin(angle / 2), axis[2] * std::sin(angle / 2), std::cos(angle / 2)};
}

// The view direction of pixel x of a width × 1 target, as the camera unit is meant to build it.
Vec3 pixelDirection(int x, int width, float focalLength, Vec3 axis, float angle) {
    // The offset from the screen centre is measured in screen widths, at the pixel's centre: for
    // width 9, pixel 0 gives (.5 - 4.5) / 9 = -.444 and pixel 4 gives 0. The y part is 0 because
    // the target is one pixel high. The z part, 1 / .024 = 41.7 at the default focal length, is
    // negated after normalising because the unrotated camera looks down -z.
    Vec3 d = normalize({(static_cast<float>(x) + .5f - .5f * static_cast<float>(width)) / static_cast<float>(width), 0,
                        focalLength / .024f});
    d[2] = -d[2];
    return rotate(d, axis, angle);
}

std::string marchCase(const char* o, const char* d) {
    return std::string("hit_ground_plane = false; r.x = sdfMarch(") + o + ", normalize(" + d +
           "), 100.); r.y = float(hit_ground_plane);";
}

TEST(GlslCamera, RaysFollowTheRotationAndTheScreenCentreLooksDownMinusZ) {
    // An odd width puts the centre of pixel 4 exactly on the view axis; with an even width no
    // pixel would look straight ahead. The axis has three different components of mixed sign, so
    // swapped or negated components change the result.
    const int width = 9;
    const Vec3 axis = normalize({1, 2, -.5f});
    const float angle = 1.1f;
    Camera camera;
    camera.rotation = quaternion(axis, angle);
    GlslProgram program{SceneUnits, Parameters, std::string(SphereScene) + "void main() { out_color = camGetDirection(); }"};
    std::vector<Vec4> got = evaluate(program, width, [&] { camera.set(); });
    ASSERT_EQ(got.size(), static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const Vec3 want = pixelDirection(x, width, camera.focalLength, axis, angle);
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(got[static_cast<size_t>(x)][c], want[c], 1e-5f) << "pixel " << x << ", " << c;
    }
    // The middle pixel has offset 0, so its ray is simply (0, 0, -1) turned by the camera.
    const Vec3 centre = rotate({0, 0, -1}, axis, angle);
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(got[width / 2][c], centre[c], 1e-6f);
}

TEST(GlslCamera, PixelSizeAndQuaternionRotation) {
    Camera camera;
    camera.mode2D = true;
    // expectCases draws one pixel per row, so this has to stay equal to the number of rows in the
    // table below. Here the footprint is .5 · 8 / 3 = 1.333; a fourth row would make it 1.
    const float count2D = 3;  // one pixel per case: res.x is the number of cases
    const float footprint2D = .5f * camera.width2D / count2D;
    // Same vector, axis and angle as the third row, where the quaternion is written with the half
    // angle .35.
    const Vec3 turned = rotate({.3f, -1, 2}, normalize({0, 1, 1}), .7f);
    expectCases(SceneUnits, Parameters,
                {
                    {"2-D mode: one footprint for every distance",
                     "r.xyz = vec3(camGetPixelSize(.01), camGetPixelSize(1), camGetPixelSize(5e3));",
                     {footprint2D, footprint2D, footprint2D, 0}},
                    {"quarter turn about +y takes -z to -x",
                     "vec3 v = vec3(0, 0, -1); pQuatRotate(v, vec4(0, sqrt(.5), 0, sqrt(.5))); r.xyz = v;", {-1, 0, 0, 0}},
                    {"pQuatRotate agrees with Rodrigues' formula",
                     "vec3 v = vec3(.3, -1, 2); pQuatRotate(v, vec4(normalize(vec3(0, 1, 1)) * sin(.35), cos(.35))); r.xyz = v;",
                     {turned[0], turned[1], turned[2], 0}},
                },
                SphereScene, [&] { camera.set(); });

    // In 3-D mode the footprint is .5 dist / (screen distance · width), screen distance = f / sensor.
    camera.mode2D = false;
    // The table has one row, so the width is 1: the footprint is .5 / 41.67 = .012 at distance 1
    // and .12 at distance 10.
    const float screenDistance = camera.focalLength / .024f;
    expectCases(SceneUnits, Parameters,
                {{"3-D footprint grows with distance", "r.x = camGetPixelSize(1); r.y = camGetPixelSize(10);",
                  {.5f / screenDistance, 5 / screenDistance, 0, 0}}},
                SphereScene, [&] { camera.set(); });
}

TEST(GlslMarch, ARayStartingInsideAShapeFindsItsInnerSurface) {
    Camera camera;
    camera.groundPlane = false;
    // The sphere has radius 1, so the way out from its centre is 1. Starting .6 above the centre,
    // the half chord is sqrt(1 - .36) = .8, and from x = -3 the near side is 3 - 1 = 2 away. With
    // four rows camGetPixelSize(1) is .5 / (41.67 · 4) = .003, which the tolerances of the three
    // hits exceed.
    expectCases(SceneUnits, Parameters,
                {
                    {"from the centre along +x",
                     "r.x = sdfMarchAdvanced(vec3(0, 1, -5), vec3(1, 0, 0), .001, 100., camGetPixelSize(1), 256, 1.2, false);",
                     {1, 0, 0, 0}, 5e-3f},
                    {"from inside, off centre, along -z",
                     "r.x = sdfMarchAdvanced(vec3(0, 1.6, -5), vec3(0, 0, -1), .001, 100., camGetPixelSize(1), 256, 1.2, false);",
                     {.8f, 0, 0, 0}, 5e-3f},
                    {"from outside", "r.x = sdfMarchAdvanced(vec3(-3, 1, -5), vec3(1, 0, 0), .001, 100., camGetPixelSize(1), 256, 1.2, false);",
                     {2, 0, 0, 0}, 1e-2f},
                    {"a miss", "r.x = sdfMarchAdvanced(vec3(-3, 1, -5), vec3(-1, 0, 0), .001, 100., camGetPixelSize(1), 256, 1.2, false);",
                     {NoHit, 0, 0, 0}},
                },
                SphereScene, [&] { camera.set(); });
}

TEST(GlslMarch, TheGroundPlane) {
    const Vec3 down = normalize({1, -1, 0});
    // Distance from height 2 down to y = 0: down[1] is -.7071, which gives 2.828.
    const float lambda = -2 / down[1];
    // This ray meets the sphere at about t = 4.025, the smaller root; the 24 below is |o - c|² - 1
    // = 25 - 1. It would reach the floor only after about 20, so the sphere really is in front of
    // the plane.
    const Vec3 towardsSphere = normalize({0, -.05f, -1});
    // the ray meets the sphere's front at t with |o + t d - c| = 1, o = (0, 1, 0), c = (0, 1, -5)
    const float b = -5 * towardsSphere[2], t = b - std::sqrt(b * b - 24);
    Camera camera;
    // A hit ends about one pixel footprint in front of the surface; res.x is the number of cases.
    auto inFront = [&](float cases) { return t - .5f * t / (camera.focalLength / .024f * cases); };
    // The first two rays have d.y = 0, where -o.y / d.y has no finite value. The argument of
    // inFront has to be the number of rows in its table: 5 here takes .0097 off t, while 2 in the
    // next table takes .024 off, a difference larger than the 2e-3 tolerance.
    expectCases(SceneUnits, Parameters,
                {
                    {"a ray parallel to the plane misses it", marchCase("vec3(0, 1, 0)", "vec3(1, 0, 0)"), {NoHit, 0, 0, 0}},
                    {"a ray inside the plane misses it", marchCase("vec3(0, 0, 0)", "vec3(1, 0, 0)"), {NoHit, 0, 0, 0}},
                    {"a ray upwards from above misses it", marchCase("vec3(0, 1, 0)", "vec3(0, 1, 1)"), {NoHit, 0, 0, 0}},
                    {"a ray down with nothing in front ends on the plane", marchCase("vec3(0, 2, 0)", "vec3(1, -1, 0)"), {lambda, 1, 0, 0}},
                    {"a shape in front hides the plane", marchCase("vec3(0, 1, 0)", "vec3(0, -.05, -1)"), {inFront(5), 0, 0, 0}, 2e-3f},
                },
                SphereScene, [&] { camera.set(); });
    // Repeats the downward ray and the sphere ray with the plane switched off: the first now finds
    // nothing, and the second still stops at the sphere with r.y at 0.
    camera.groundPlane = false;
    expectCases(SceneUnits, Parameters,
                {
                    {"without the plane a ray down misses", marchCase("vec3(0, 2, 0)", "vec3(1, -1, 0)"), {NoHit, 0, 0, 0}},
                    {"without the plane the shape is still hit", marchCase("vec3(0, 1, 0)", "vec3(0, -.05, -1)"), {inFront(2), 0, 0, 0}, 2e-3f},
                },
                SphereScene, [&] { camera.set(); });
}

TEST(GlslLighting, SpotAngleFactorAndGgxOfTheSquaredRoughness) {
    // Textbook GGX distribution times height-correlated Smith visibility, for alpha = .5² squared once more.
    const Vec3 n = {0, 1, 0}, v = normalize({.3f, 1, .2f}), l = normalize({-.5f, 1, .1f});
    const Vec3 h = normalize({v[0] + l[0], v[1] + l[1], v[2] + l[2]});
    // The normal is (0, 1, 0), so each dot product with it is just the y component. The shader
    // call gets .25, which it squares to .0625, the alpha used here.
    const float a = .0625f, a2 = a * a, nh = h[1], nv = v[1], nl = l[1];
    const float d = a2 / (3.14159265f * std::pow(nh * nh * (a2 - 1) + 1, 2.f));
    // This visibility term already includes the division by 4 n.l n.v, so d * vis is the whole
    // specular value without Fresnel.
    const float vis = .5f / (nl * std::sqrt(nv * nv * (1 - a2) + a2) + nv * std::sqrt(nl * nl * (1 - a2) + a2));
    (void)n;

    // An axis whose normalised self dot product rounds above 1 on llvmpipe, outside acos' domain.
    const std::string light = "PointLight light = PointLight(vec3(0), normalize(vec3(-4.3, -5, 4.1)), .5, vec3(1), 1);"
                              "vec3 side = normalize(cross(light.direction, vec3(0, 0, 1)));";
    // side is a unit vector at right angles to the light's axis, so the combination is a unit
    // vector exactly a radians off it. It is negated because, as the first row shows, the function
    // expects the direction back towards the light.
    auto at = [&](const char* angle) {
        return light + "float a = " + angle + "; r.x = getAngleAttenuation(-(cos(a) * light.direction + sin(a) * side), light);";
    };
    // The outer angle is .5, so .25 gives (1 - .25 / .5)² = .25. At exactly .5 rounding may fall
    // on either side, which the 1e-6 allows for; beyond it the result must be exactly 0. The GGX
    // tolerance is relative, one part in 10000 of the expected value.
    expectCases(SceneUnits, Parameters,
                {
                    {"on the axis: full strength", light + "r.x = getAngleAttenuation(-light.direction, light);", {1, 0, 0, 0}},
                    {"half way: (1 - 1/2)²", at(".25"), {.25f, 0, 0, 0}, 1e-4f},
                    {"at the outer angle: nothing", at(".5"), {0, 0, 0, 0}, 1e-6f},
                    {"beyond the outer angle: nothing", at(".9"), {0, 0, 0, 0}, 0},
                    {"GGX takes the roughness it is given (.25 for .5) and squares it",
                     "r.x = brdfSpecularEpicSmithWithoutFresnel(normalize(vec3(.3, 1, .2)), normalize(vec3(-.5, 1, .1)), vec3(0, 1, 0), .25);",
                     {d * vis, 0, 0, 0}, d * vis * 1e-4f},
                },
                SphereScene);
}

// The real driver main: what reaches applyLights, and the 2-D side bars.
TEST(GlslDriver, RoughnessIsSquaredBeforeShading) {
    // With ownMain false the driver's own main runs and calls the hooks in SphereScene. A hit
    // pixel carries what applyLights returned: the roughness, the plane flag plus 10 · normal.y,
    // and the marched distance. Exposure stays 0, a factor of 2^0 = 1, so these values arrive
    // unscaled.
    GlslProgram program{SceneUnits, Parameters, SphereScene, false};
    Camera camera;
    camera.position = {0, 1, 0};  // looking down -z at the sphere
    // Only .5 tells squaring from passing through, as 0 and 1 are their own squares; they check
    // the ends of the range. All three squares are exact in float, so EXPECT_EQ is usable.
    for (float roughness : {0.f, .5f, 1.f}) {
        camera.roughness = roughness;
        std::vector<Vec4> got = evaluate(program, 3, [&] { camera.set(); });
        // Pixel 1 of 3 looks straight ahead, so the checks below read that one.
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[1][0], roughness * roughness) << "material roughness " << roughness;
        // At the sphere's front the normal is (0, 0, 1), which gives 0 + 10 · 0; a floor hit would
        // give 11.
        EXPECT_NEAR(got[1][1], 0, 1e-3f) << "a shape, not the ground plane, facing the eye";
        // The march stops about one footprint early: .5 · 4 / (41.67 · 3) = .016, so about 3.984
        // is expected.
        const float footprint = .5f * 4 / (camera.focalLength / .024f * 3);
        EXPECT_NEAR(got[1][2], 4 - footprint, 2e-3f) << "the sphere's front is 4 away";
    }
}

TEST(GlslDriver, AGroundPlaneHitLiesOnTheFloorWithAnUpwardNormal) {
    const int width = 8;
    Camera camera;
    camera.position = {0, 2, 3};  // behind the sphere, looking 60° down
    const Vec3 axis = {1, 0, 0};
    // A negative turn about +x tips the view down. The centre ray falls .866 per unit and lands
    // after 2 / .866 = 2.31 at about z = 1.85, well short of the sphere's front at z = -4.
    const float angle = -1.0472f;
    camera.rotation = quaternion(axis, angle);
    // At .02 / .024 = .833 screen widths the view is wide, so the rays differ clearly: the
    // expected distance runs from 2.32 beside the centre to 2.61 at the edges.
    camera.focalLength = .02f;
    GlslProgram program{SceneUnits, Parameters, SphereScene, false};
    std::vector<Vec4> got = evaluate(program, width, [&] { camera.set(); });
    ASSERT_EQ(got.size(), static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const Vec3 d = pixelDirection(x, width, camera.focalLength, axis, angle);
        // The flag contributes 1 and 10 · normal.y contributes 10. Unlike the sphere's front, the
        // floor distance below is expected without a footprint taken off.
        EXPECT_EQ(got[static_cast<size_t>(x)][1], 11.f) << "pixel " << x << ": hit_ground_plane with normal (0, 1, 0)";
        EXPECT_NEAR(got[static_cast<size_t>(x)][2], -2 / d[1], 1e-4f) << "pixel " << x;
    }
}

TEST(GlslDriver, TheSideBarsOf2DModeStayBlackWhateverTheExposure) {
    const int width = 16;
    Camera camera;
    camera.mode2D = true;
    camera.groundPlane = false;
    // Scales the sky by 2^3 = 8, while the bars must remain exactly 0.
    camera.exposure = 3;
    camera.position = {0, 10, 0};  // every orthographic ray starts above y = 0 and passes over the sphere
    GlslProgram program{SceneUnits, Parameters, SphereScene, false};
    std::vector<Vec4> got = evaluate(program, width, [&] { camera.set(); });
    ASSERT_EQ(got.size(), static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        // Maps pixel centres to -1..1. For width 16 pixels 0 and 1 lie at -.9375 and -.8125 and
        // pixel 2 at -.6875, so the bars are two pixels wide on each side, and no centre falls on
        // the .75 limit itself.
        const float screenX = (static_cast<float>(x) + .5f) / width * 2 - 1;
        const auto& p = got[static_cast<size_t>(x)];
        if (std::fabs(screenX) > .75f) {
            EXPECT_EQ(p[0] + p[1] + p[2], 0.f) << "bar pixel " << x;
        } else {
            EXPECT_NEAR(p[0], 138.f / 255 * 8, 1e-4f) << "flat sky above the line y = 0, times 2^3, pixel " << x;
        }
    }
}

}  // namespace

namespace {

// Where the formula is inf * 0 (n.l or n.v at 0) the term is 0, never NaN.
TEST(GlslLighting, TheSpecularTermIsZeroFacingAwayAndFiniteEverywhere) {
    // The call is given .5, so alpha is .25 and alpha² is .0625.
    const float alpha2 = .0625f;  // roughness .5, squared once more inside
    // Without a half vector the Fresnel term takes the eye's: the value at V.H = 1.
    const float headOn = .04f + .96f * std::exp2(-5.55473f - 6.98316f);
    // Head-on every dot product is 1, so the distribution is 1 / (pi · .0625) and the visibility
    // .5 / 2, together 1.273. In the last row r.y first receives a Fresnel component and is then
    // overwritten by its own NaN or infinity flag, so 0 is expected there and headOn, about
    // .04016, in the components after it.
    expectCases(SceneUnits, Parameters,
                {
                    {"lit and seen head-on: 1 / (4 pi alpha^2)",
                     "r.x = brdfSpecularEpicSmithWithoutFresnel(vec3(0, 0, 1), vec3(0, 0, 1), vec3(0, 0, 1), .5);",
                     {1 / (4 * 3.14159265f * alpha2), 0, 0, 0}, 1e-4f},
                    {"facing away from the light",
                     "r.x = brdfSpecularEpicSmithWithoutFresnel(vec3(0, 0, 1), normalize(vec3(1, 0, -1)), vec3(0, 0, 1), .5);"
                     "r.y = float(isnan(r.x) || isinf(r.x));",
                     {0, 0, 0, 0}},
                    {"facing away from the eye",
                     "r.x = brdfSpecularEpicSmithWithoutFresnel(normalize(vec3(1, 0, -1)), vec3(0, 0, 1), vec3(0, 0, 1), .5);"
                     "r.y = float(isnan(r.x) || isinf(r.x));",
                     {0, 0, 0, 0}},
                    {"light and eye opposite, at the horizon: no half vector",
                     "r.x = brdfSpecularEpicSmithWithoutFresnel(vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 0, 1), .5);"
                     "r.yzw = fresnel(vec3(1, 0, 0), vec3(-1, 0, 0), vec3(.04)); r.y = float(isnan(r.y) || isinf(r.y));",
                     {0, 0, headOn, headOn}, 1e-6f},
                },
                SphereScene);
}

TEST(GlslLighting, TheBackgroundSkyIsFiniteInEveryDirection) {
    // Straight up and down included: a normalised vertical vector may have |y| just above 1.
    Camera camera;
    // Pixels 0 and 1 look straight up and down. Pixels 2 to 39 alternate between up and down,
    // tilted by at most about a thousandth. Pixels 40 to 119 turn around the vertical while y,
    // before normalising, climbs from -1 to .975, passing the horizon at pixel 80.
    GlslProgram program{SceneUnits, Parameters, std::string(SphereScene) + R"(
void main() {
    int i = int(gl_FragCoord.x);
    vec3 d = i == 0 ? vec3(0, 1, 0) : i == 1 ? vec3(0, -1, 0)
           : normalize(vec3(sin(float(i) * 2.4) * 1e-3 * float(i % 3), i % 2 == 0 ? 1 : -1, cos(float(i) * 1.7) * 1e-3));
    if (i >= 40) d = normalize(vec3(sin(float(i) * .7), float(i - 80) / 40., cos(float(i) * .7)));
    out_color = environmentColor(vec3(0, 1, 0), d, 100.);
}
)"};
    // Both settings of the sun switch are drawn, since either may bring its own terms into the
    // colour.
    for (bool sun : {false, true}) {
        std::vector<Vec4> got = evaluate(program, 120, [&] {
            camera.set();
            glUniform1i(uniformLocation("sky_sun_enabled_qx_bool"), sun);
        });
        // After a failed build got is empty and nothing is checked here, but evaluate has already
        // recorded the failure.
        for (size_t i = 0; i < got.size(); ++i)
            for (size_t c = 0; c < 3; ++c) {
                // Negative colours are rejected as well as NaN and infinity.
                EXPECT_TRUE(std::isfinite(got[i][c]) && got[i][c] >= 0) << "direction " << i << ", sun " << sun << ": " << got[i][c];
            }
    }
}

}  // namespace
