// prefilter: the environment filtered with the GGX distribution for the roughness of the mip
// level being drawn (level / 5: 0, 0.2 … 1 over the six levels), for specular lighting. Draws
// one face of one level per draw; takes sample_count Hammersley samples of level 0 of the
// radiance cube, weighted by N·L, with the view and the normal both along the pixel's direction.

layout(location = 0) uniform vec2 res;                // face size at this level, pixels
layout(location = 35) uniform vec3 camera_direction;  // the face's direction
layout(location = 36) uniform vec3 camera_up;         // the face's up vector
layout(location = 37) uniform int level;              // mip level being drawn
layout(location = 38) uniform int sample_count;       // 2048 in the show

layout(binding = RadianceUnit) uniform samplerCube environment;  // radiance

layout(location = 0) out vec3 color;

float saturate(float x) { return clamp(x, 0, 1); }

// World direction through this pixel of the face (cube-map face orientation).
vec3 cubemap_direction() {
    vec2 c = -(gl_FragCoord.xy / res - 0.5);
    vec3 d = normalize(vec3(c, -0.5));
    vec3 right = cross(camera_direction, camera_up);
    return mat3(right, camera_up, -camera_direction) * d;
}

// Van der Corput radical inverse in base 2: the index's bits mirrored behind the binary point.
float radicalInverse_VdC(uint bits) { return float(bitfieldReverse(bits)) * 2.3283064365386963e-10; }

vec2 Hammersley(int i, int n) { return vec2(float(i) / float(n), radicalInverse_VdC(uint(i))); }

// Carries a tangent-space vector (z along n) into world space.
vec3 tangentToWorld(vec3 h, vec3 n) {
    vec3 up = abs(n.z) < 0.999 ? vec3(0, 0, 1) : vec3(1, 0, 0);
    vec3 tangentX = normalize(cross(up, n));
    vec3 tangentY = cross(n, tangentX);
    return tangentX * h.x + tangentY * h.y + n * h.z;
}

// A half vector around N distributed as GGX with alpha = roughness².
vec3 ImportanceSampleGGX(vec2 Xi, float roughness, vec3 N) {
    float a = roughness * roughness;
    float phi = 2 * acos(-1) * Xi.x;
    float cosTheta = sqrt((1 - Xi.y) / (1 + (a * a - 1) * Xi.y));
    float sinTheta = sqrt(1 - cosTheta * cosTheta);
    return tangentToWorld(vec3(sinTheta * cos(phi), sinTheta * sin(phi), cosTheta), N);
}

vec3 PrefilterEnvMap(float roughness, vec3 R) {
    vec3 N = R;
    vec3 V = R;
    vec3 sum = vec3(0);
    float weight = 0;
    for (int i = 0; i < sample_count; ++i) {
        vec2 Xi = Hammersley(i, sample_count);
        vec3 H = ImportanceSampleGGX(Xi, roughness, N);
        vec3 L = 2 * dot(V, H) * H - V;
        float NoL = saturate(dot(N, L));
        if (NoL > 0) {
            sum += textureLod(environment, L, 0).rgb * NoL;
            weight += NoL;
        }
    }
    return sum / weight;
}

void main() { color = PrefilterEnvMap(level / 5.0, cubemap_direction()); }
