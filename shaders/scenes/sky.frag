// sky: the environment of the Figure and Lattice scenes, drawn into one face of the radiance
// cube per draw: a distant sphere of noisy, green-tinted light around a camera placed 5 units
// above its centre. The colour depends on the world direction alone, so the faces meet without
// seams. Drawn at time 0 only; reads no animated parameter. Its tint is the Lattice's fog colour,
// matrix_fog_color_qx_color, from the parameter block.

layout(location = 0) uniform vec2 res;                // face size, pixels
layout(location = 35) uniform vec3 camera_direction;  // the face's direction
layout(location = 36) uniform vec3 camera_up;         // the face's up vector

layout(location = 0) out vec3 out_color;  // linear radiance

// World direction through this pixel of the face (cube-map face orientation).
vec3 faceDirection() {
    vec2 c = -(gl_FragCoord.xy / res - 0.5);
    vec3 direction = normalize(vec3(c, -0.5));
    vec3 camera_right = cross(camera_direction, camera_up);
    return mat3(camera_right, camera_up, -camera_direction) * direction;
}

// Where the ray from o along d meets the sphere of radius 1000 around the origin, by fixed-point
// iteration.
vec3 skySpherePoint(vec3 o, vec3 d) {
    vec3 p = o;
    for (int i = 0; i < 100; ++i) p += (1000 - length(p)) * d;
    return p;
}

// The light of the distant sphere in direction v: the fog colour, brighter and darker in noise.
vec3 fogSphereLight(vec3 v) { return 15 * (1 + 2 * smoothFbm(2 * v)) * matrix_fog_color_qx_color; }

void main() {
    vec3 sky_d = normalize(skySpherePoint(vec3(0, 5, 0), faceDirection()));
    out_color = max(fogSphereLight(sky_d), 0);
}
