// ao: horizon-based ambient occlusion at half size. Rebuilds view-space positions from the ray
// depth (level 1 of the depth copy through the unit's LOD bias 1), marches post_ao_n_rays rays
// of up to maxStepsPerRay steps over a radius of post_ao_radius world units projected to the
// screen, and keeps per ray the rise of the horizon above the tangent plane, faded with
// distance. Samples behind the tangent plane count as the fixed average post_ao_avg_occlusion.
// Rotation and start of the rays are jittered per pixel; the blurs smooth the noise.

// input depth: float, ray parameter along the unit view direction

layout(location = 0) out float out_ao;  // 1 = open, 0 = fully occluded

const int maxStepsPerRay = 10;
const float bias = 0.03;   // a horizon must rise this far (cosine) before it occludes
const float falloff = 2;   // world distance at which a sample stops occluding

vec3 getViewPosition(vec2 uv) {
    float screen_d;
    return textureLod(depth, uv, 0.).r * camGetDirectionSS(uv * (res - 1) + .5, screen_d);
}

vec2 sampleDirection(int i, float rotationJitter) { return unitVector(Tau / post_ao_n_rays * (i + rotationJitter)); }

// The occlusion one sample adds beyond the highest horizon of its ray so far.
float getSampleOcclusion(vec2 uv, vec3 centerViewPos, vec3 centerNormal, vec3 tangent, inout float topOcclusion) {
    vec3 horizon = getViewPosition(uv) - centerViewPos;
    float len = length(horizon);
    if (dot(tangent, horizon) < 0) return post_ao_avg_occlusion;
    float occlusion = dot(centerNormal, horizon) / len;
    float diff = max(occlusion - topOcclusion, 0);
    topOcclusion = max(occlusion, topOcclusion);
    return diff * (1 - square(saturate(len / falloff)));
}

float getRayOcclusion(vec2 origin, vec2 direction, float positionJitter, vec2 projectedRadii, vec3 centerViewPos,
                      vec3 centerNormal, int numStepsPerRay) {
    vec2 texelStep = direction / res;
    vec3 tangent = getViewPosition(origin + texelStep) - centerViewPos;
    tangent -= dot(tangent, centerNormal) * centerNormal;
    // A single step spans the whole radius instead of dividing by zero.
    vec2 stepUV = direction * projectedRadii / max(numStepsPerRay - 1, 1);
    vec2 uv = origin + mix(texelStep, stepUV, positionJitter);
    float topOcclusion = bias;
    float occlusion = 0;
    for (int i = 0; i < numStepsPerRay; ++i) {
        occlusion += getSampleOcclusion(uv, centerViewPos, centerNormal, tangent, topOcclusion);
        uv += stepUV;
    }
    return occlusion;
}

void main() {
    if (post_disable_ao) {
        out_ao = 1;
        return;
    }
    float centerDepth = textureLod(depth, tc, 0.).r;
    float screen_d;
    vec3 centerViewPos = centerDepth * camGetDirectionSS(gl_FragCoord.xy, screen_d);
    // Where the neighbours lie at the same point (the depth 0 of a picture laid over the scene)
    // the surface has no direction: such a pixel faces the camera and is not occluded (below).
    vec3 centerNormal = safeNormalize(cross(dFdy(centerViewPos), dFdx(centerViewPos)), vec3(0, 0, 1));
    bool surface = centerDepth > 0;

    float rotationJitter = valueNoise(gl_FragCoord.xy + 3827.5) * .5;
    float positionJitter = valueNoise(gl_FragCoord.xy + 827.5) * .5 + .5;

    vec2 projectedRadii = post_ao_radius * screen_d / (surface ? centerDepth : 1.) * vec2(1, res.y / res.x);  // texture units
    float screenRadius = projectedRadii.x * res.x;                                          // pixels

    // Below one pixel of projected radius there is no occlusion and no ray is cast; the ray count,
    // unlike a branch, also spares the work on rasterisers that run both sides of a branch.
    int numRays = surface && screenRadius >= 1 ? int(post_ao_n_rays) : 0;
    // Clamped as a float: the int conversion of a value beyond int's range is undefined.
    int numStepsPerRay = int(min(screenRadius, float(maxStepsPerRay)));
    float totalOcclusion = 0;
    for (int i = 0; i < numRays; ++i) {
        totalOcclusion += getRayOcclusion(tc, sampleDirection(i, rotationJitter), positionJitter, projectedRadii,
                                          centerViewPos, centerNormal, numStepsPerRay);
    }
    totalOcclusion *= post_ao_intensity / post_ao_n_rays;
    out_ao = 1 - saturate(totalOcclusion);
}
