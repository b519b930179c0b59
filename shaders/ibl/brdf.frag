// brdf: the split-sum table of the specular BRDF. Pixel (x, y) holds the scale and bias that
// turn F0 into the integrated GGX/Smith reflectance at roughness x and N·V y (both at pixel
// centres), integrated with sample_count Hammersley samples.

layout(location = 0) uniform vec2 res;           // table size, pixels
layout(location = 38) uniform int sample_count;  // 1024 in the show

layout(location = 0) out vec2 out_color;

float saturate(float x) { return clamp(x, 0, 1); }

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

// Smith's geometry term with Schlick's approximation, k = roughness² / 2.
float G_Smith(float roughness, float NoV, float NoL) {
    float k = roughness * roughness / 2;
    return NoV * NoL / ((NoV * (1 - k) + k) * (NoL * (1 - k) + k));
}

vec2 IntegrateBRDF(float roughness, float NoV) {
    vec3 V = vec3(sqrt(1 - NoV * NoV), 0, NoV);
    vec3 N = vec3(0, 0, 1);
    float A = 0;
    float B = 0;
    for (int i = 0; i < sample_count; ++i) {
        vec2 Xi = Hammersley(i, sample_count);
        vec3 H = ImportanceSampleGGX(Xi, roughness, N);
        vec3 L = 2 * dot(V, H) * H - V;
        float NoL = saturate(L.z);
        float NoH = saturate(H.z);
        float VoH = saturate(dot(V, H));
        if (NoL > 0) {
            float G = G_Smith(roughness, NoV, NoL);
            float G_Vis = G * VoH / (NoH * NoV);
            float Fc = pow(1 - VoH, 5);
            A += (1 - Fc) * G_Vis;
            B += Fc * G_Vis;
        }
    }
    return vec2(A, B) / float(sample_count);
}

void main() {
    vec2 position = gl_FragCoord.xy / res;
    out_color = IntegrateBRDF(position.x, position.y);
}
