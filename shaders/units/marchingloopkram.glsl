// marchingloopkram: the per-pixel driver of the 3-D scenes. Provides the ground-plane globals
// (id_ground_plane, m_ground_plane, hit_ground_plane), main_normal_epsilon_bias, NoHit and isHit
// (what the marches answer for a ray that hits nothing), fMain, the normals (sdfNormalRaw,
// sdfNormal, sdfNormalForeward, sdfGradient), the sphere tracer sdfMarchAdvanced, the scene march
// with the ground plane sdfMarch, and main. The scene text after this unit must define
// fScene, fSceneFar, getMaterial, applyLights, applyAfterEffects and sceneNeedsNormals (declared
// below). Needs every unit before it in the scene programs and, from the parameter block,
// aman_2D_mode_qx_bool, aman_2D_camera_width_qx_float, main_ground_plane_enabled_qx_bool,
// main_marching_distance (the far limit of the march, world units) and camera_exposure_qx_float.

float fScene(vec3 p);
// fScene's value at p where the scene can give it without its costly shapes (true), else false.
// The march calls it first and fScene only where it answers false: llvmpipe runs both sides of
// an if for its group of pixels, but each loop only while one of them still needs it.
bool fSceneFar(vec3 p, out float f);
Material getMaterial(MaterialId m);
vec3 applyLights(vec3 origin, float marched, vec3 direction, vec3 hit, vec3 normal, MaterialId materialId,
                 Material material);
vec3 applyAfterEffects(vec3 origin, float marched, vec3 direction, vec3 color);
// Whether applyLights reads its normal; the same for every pixel. Without it the driver takes no
// normal samples.
bool sceneNeedsNormals();

const float id_ground_plane = 4235;
MaterialId m_ground_plane = MaterialId(id_ground_plane, vec3(0), vec4(0));
bool hit_ground_plane = false;  // set by sdfMarch when the ray ends on the plane y = 0

const float main_normal_epsilon_bias = 1;

// A march's answer for a ray that hits nothing: finite, so that no test depends on infinities,
// which a compiler may assume away, and far beyond any distance a march reaches.
const float NoHit = 1e30;
bool isHit(float marched) { return marched < NoHit; }

float fMain(vec3 p, bool calc_m) {
    current_dist = Inf;
    calculate_material = calc_m;
    fScene(p);
    return current_dist;
}

// ---- normals

// Central differences, unnormalised. A loop over the offsets keeps one copy of the scene function
// in the compiled program instead of six; the samples take fSceneFar's distance until it has none.
// Unless `needed` it takes no samples and the result is 0: on llvmpipe, which runs both sides of
// an if, a loop bound of 0 leaves one masked pass of twelve.
// Each sample is added along its offset: the sums are exactly the differences d+ - d- (0 + d+
// first, then - d-), without an array of samples written at a computed index, which llvmpipe
// keeps in memory.
vec3 sdfNormalRaw(vec3 p, float e, bool needed) {
    const vec3 offsets[6] = vec3[](vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1), vec3(-1, 0, 0), vec3(0, -1, 0), vec3(0, 0, -1));
    vec3 g = vec3(0);
    int count = needed ? 6 : 0;
    int i = 0;
    bool far = true;
    for (; i < count; ++i) {
        float d;
        if (!fSceneFar(p + offsets[i] * e, d)) {
            far = false;
            break;
        }
        g += offsets[i] * d;
    }
    if (!far) {
        for (; i < count; ++i) g += offsets[i] * fMain(p + offsets[i] * e, false);
    }
    return g;
}
vec3 sdfNormalRaw(vec3 p, float e) { return sdfNormalRaw(p, e, true); }

float sdfNormalEpsilon(vec3 p) {
    return max(.00005, camGetPixelSize(distance(p, camera_position))) * main_normal_epsilon_bias;
}

vec3 sdfNormal(vec3 p, float epsilon) { return normalize(sdfNormalRaw(p, epsilon)); }
vec3 sdfNormal(vec3 p) { return sdfNormal(p, sdfNormalEpsilon(p)); }

vec3 sdfGradient(vec3 p, float epsilon) { return sdfNormalRaw(p, epsilon) / (2 * epsilon); }
vec3 sdfGradient(vec3 p) { return sdfGradient(p, sdfNormalEpsilon(p)); }

// A normal facing away from the eye (thin parts, grazing rays) borrows the neighbouring pixels'
// through the screen-space derivatives. Every pixel must call it, outside any branch, since
// derivatives are defined only in uniform control flow: the repair is chosen per pixel after
// they are taken. Unless `needed` the samples are skipped and the pixel's normal is `given`
// (the ground's, or for a pixel without a surface one facing the eye), which is what its
// neighbours borrow.
vec3 sdfNormalForeward(vec3 p, vec3 direction, bool needed, vec3 given) {
    vec3 raw = sdfNormalRaw(p, sdfNormalEpsilon(p), needed);
    vec3 n = needed ? safeNormalize(raw, -direction) : given;
    vec3 dx = dFdx(n);
    n = dot(direction, n) > 0 ? safeNormalize(dx + n, n) : n;
    vec3 dy = dFdy(n);
    return dot(direction, n) > 0 ? safeNormalize(dy + n, n) : n;
}

// ---- marching

// The state of the sphere tracer between steps.
struct MarchState {
    float t;
    float candidate_t;
    float candidate_error;
    float previousRadius;
    float stepLength;
    float omega;
};

// One step of the sphere tracer with the signed distance at m.t: true when the march ends there.
bool sdfMarchStep(inout MarchState m, float signedRadius, float pixelRadius, float t_max) {
    float radius = abs(signedRadius);
    bool sorFail = m.omega > 1 && radius + m.previousRadius < m.stepLength;
    if (sorFail) {
        m.stepLength -= m.omega * m.stepLength;
        m.omega = 1;
    } else {
        m.stepLength = signedRadius * m.omega;
    }
    m.previousRadius = radius;
    float error = aman_2D_mode_qx_bool ? radius : radius / m.t;
    if (!sorFail && error < m.candidate_error) {
        m.candidate_t = m.t;
        m.candidate_error = error;
    }
    if ((!sorFail && error < pixelRadius) || m.t > t_max) return true;
    m.t += m.stepLength;
    return false;
}

// Sphere tracing with over-relaxation omega. The field's sign at the origin is taken along, so a
// ray that starts inside a shape finds the inner surface. Answers the best t whose error is
// within pixelRadius (the footprint at distance 1; in 2-D mode, absolute), or NoHit. The
// steps take fSceneFar's distance until it has none, then fScene's.
float sdfMarchAdvanced(vec3 o, vec3 d, float t_min, float t_max, float pixelRadius, int max_iterations, float omega,
                       bool forceHit) {
    MarchState m = MarchState(t_min, t_min, NoHit, 0, 0, omega);
    float functionSign = sgn(fMain(o, false));

    // An ended flag outside the loop conditions: "i < max_iterations && !ended" there makes
    // llvmpipe's build of the program a hundred times slower.
    int i = 0;
    bool ended = false;
    for (; i < max_iterations; ++i) {
        float f;
        if (!fSceneFar(o + d * m.t, f)) break;
        if (sdfMarchStep(m, functionSign * f, pixelRadius, t_max)) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        for (; i < max_iterations; ++i)
            if (sdfMarchStep(m, functionSign * fMain(o + d * m.t, false), pixelRadius, t_max)) break;
    }
    if ((m.t > t_max || m.candidate_error > pixelRadius) && !forceHit) return NoHit;
    return m.candidate_t;
}

// The march with the ground plane y = 0 (when main_ground_plane_enabled_qx_bool is set): a hit
// moves to about one pixel footprint in front of the surface; the plane wins where it is nearer.
// The march ends a little behind the plane, where the march to a hit in front of it never goes
// (an over-relaxed step passes a surface at t by at most (omega - 1) t) and whence no hit comes
// back in front of it (the moves are smaller than two footprints each): the plane wins anyway.
// At most `steps` steps (0 for a pixel that needs no picture: it misses).
float sdfMarch(vec3 o, vec3 d, float t_max, int steps) {
    const float omega = 1.2;
    // A ray parallel to the plane (or in it) never meets it; the division is left out there, and
    // a ray that meets it only beyond NoHit misses it too.
    bool crosses = abs(d.y) > 1e-30;
    float lambda = -o.y / (crosses ? d.y : 1.);
    bool planeAhead = main_ground_plane_enabled_qx_bool && crosses && lambda >= 0 && lambda < NoHit;
    float t_end = planeAhead ? min(t_max, omega * lambda + 16 * camGetPixelSize(lambda)) : t_max;
    float marched = sdfMarchAdvanced(o, d, .001, t_end, camGetPixelSize(1), steps, omega, false);
    if (!isHit(marched) && !planeAhead) return marched;
    // The moves take fScene's distance alone: with fSceneFar tried first here, llvmpipe takes a
    // minute to build a program that marches several times.
    if (isHit(marched)) {
        for (int i = 0; i < 3; ++i) marched += fMain(o + marched * d, false) - camGetPixelSize(marched);
    }
    if (!planeAhead || lambda > marched) return marched;
    hit_ground_plane = true;
    return lambda;
}

float sdfMarch(vec3 o, vec3 d, float t_max) { return sdfMarch(o, d, t_max, 256); }

void main() {
    screen_distance = camera_focal_length / camera_sensor_width;

    // Both components divided by the width: x runs over [-1, 1], y over a smaller range.
    vec2 screen_coord = gl_FragCoord.xy / res.x * 2 - 1;
    // The 2-D picture is a centred 4:3 area between black side bars. A bar pixel marches no step
    // and is blacked out at the end rather than returning here, which would leave the normals'
    // derivatives below in non-uniform control flow.
    bool sideBar = aman_2D_mode_qx_bool && abs(screen_coord.x) > .75;

    vec3 origin = camera_position;
    vec3 direction = camGetDirection();
    if (aman_2D_mode_qx_bool) {
        // orthographic
        vec3 offset = vec3(aman_2D_camera_width_qx_float * screen_coord, 0);
        pQuatRotate(offset, camera_rotation);
        origin += offset;
        direction = vec3(0, 0, -1);
        pQuatRotate(direction, camera_rotation);
    }

    float marched = sdfMarch(origin, direction, main_marching_distance, sideBar ? 0 : 256);
    bool hit = isHit(marched);
    vec3 hitPoint = origin + (hit ? marched : 0.) * direction;
    vec3 normal = sdfNormalForeward(hitPoint, direction, hit && !hit_ground_plane && sceneNeedsNormals(),
                                    hit_ground_plane ? vec3(0, 1, 0) : -direction);
    if (hit_ground_plane) normal = vec3(0, 1, 0);
    if (!hit) {
        if (aman_2D_mode_qx_bool) {
            out_color = origin.y > 0 ? vec3(138, 133, 95) / 255 : vec3(96, 110, 113) / 255;
        } else {
            out_color = environmentColor(origin, direction, main_marching_distance);
        }
        out_depth = main_marching_distance;
    } else {
        MaterialId materialId = m_ground_plane;
        materialId.coord = hitPoint;
        if (!hit_ground_plane) {
            fMain(hitPoint, true);
            materialId = current_material;
        }
        Material material = getMaterial(materialId);
        material.roughness = square(material.roughness);
        out_color = applyLights(origin, marched, direction, hitPoint, normal, materialId, material);
        // Ground hits near the horizon lie far beyond what the depth target holds.
        out_depth = min(marched, HalfFloatMax);
    }
    out_color = applyAfterEffects(origin, marched, direction, out_color);
    out_color = min(out_color * exp2(camera_exposure_qx_float), HalfFloatMax);
    if (sideBar) {
        out_color = vec3(0);
        out_depth = main_marching_distance;
    }
}
