// irradiance: the cosine-weighted average of the environment around the direction of each pixel
// of a cube face, for diffuse lighting. Draws one face per draw (face table of the probe code);
// takes sample_count Hammersley samples, cosine-distributed, of level 0 of the radiance cube.

layout(location = 0) uniform vec2 res;                // face size, pixels
layout(location = 35) uniform vec3 camera_direction;  // the face's direction
layout(location = 36) uniform vec3 camera_up;         // the face's up vector
layout(location = 38) uniform int sample_count;       // 2048 in the show

layout(binding = RadianceUnit) uniform samplerCube environment;  // radiance

layout(location = 0) out vec3 color;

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

vec3 importanceSampleCosine(vec3 n, vec2 Xi) {
    float r = sqrt(Xi.x);
    float phi = 2 * acos(-1) * Xi.y;
    vec3 h = vec3(r * cos(phi), r * sin(phi), sqrt(max(0, 1 - Xi.x)));
    return tangentToWorld(h, n);
}

void main() {
    vec3 n = cubemap_direction();
    vec3 sum = vec3(0);
    for (int i = 0; i < sample_count; ++i) {
        vec2 Xi = Hammersley(i, sample_count);
        sum += textureLod(environment, importanceSampleCosine(n, Xi), 0).rgb;
    }
    color = sum / float(sample_count);
}
