// beleuchtungskram: the lighting model. Provides the records PointLight (a spot light) and
// SphereLight, the samplers brdf (split-sum lookup: red scale, green bias, by (roughness, n.v)),
// environment (declared, not sampled), filteredDiffuse (irradiance) and filteredSpecular
// (prefiltered radiance, roughness = level / 5); image-based ambient light (ambientColor,
// approximateSpecular, getSpecularDominantDir), the procedural background (sky,
// environmentColor), the GGX specular term with height-correlated Smith visibility
// (brdfSpecularEpicSmithWithoutFresnel, deltaGGX), fresnel, the spot light (applyPointLight with
// getDistanceAttenuation, getAngleAttenuation), the sphere light (diffuseSphereLight,
// specularSphereLightClosestPoint, applySphereLight) and the normal preview applyNormalLights.
// The roughness handed to the shading functions is the squared material roughness.
// Needs Pi, square, saturate, pdot (common), valueNoise, smoothNoise (noise), pDomrepInterval,
// pDomrepSingle (sdf_domain), MaterialId, Material (sdf_material), camera_position (camera) and
// the sky_* parameters of the parameter block.

layout(binding = BrdfUnit) uniform sampler2D brdf;
layout(binding = RadianceUnit) uniform samplerCube environment;
layout(binding = IrradianceUnit) uniform samplerCube filteredDiffuse;
layout(binding = SpecularUnit) uniform samplerCube filteredSpecular;

struct PointLight {
    vec3 position;
    vec3 direction;  // unit axis of the cone, pointing away from the light
    float angle;     // outer cone angle from the axis (radians)
    vec3 color;
    float power;
};

struct SphereLight {
    vec3 position;
    float radius;
    vec3 color;
    float power;
};

// ---- image-based ambient light

vec3 getSpecularDominantDir(vec3 N, vec3 R, float NdotV, float roughness) {
    float s = saturate(1 - roughness);
    return normalize(mix(N, R, s * (sqrt(s) + roughness)));
}

vec3 approximateSpecular(vec3 n, vec3 v, vec3 color, float roughness) {
    float NoV = saturate(dot(n, v));
    vec3 r = 2 * dot(n, v) * n - v;
    vec3 dir = getSpecularDominantDir(n, r, NoV, sqrt(roughness));
    vec3 prefiltered = textureLod(filteredSpecular, dir, sqrt(roughness) * 5).rgb;
    vec2 scaleBias = textureLod(brdf, vec2(roughness, NoV), 0).rg;
    return prefiltered * (color * scaleBias.x + scaleBias.y);
}

vec3 ambientColor(vec3 n, vec3 v, Material material) {
    vec3 diffuse = textureLod(filteredDiffuse, n, 0).rgb;
    vec3 dielectric = material.color * diffuse + approximateSpecular(n, v, vec3(.04), material.roughness);
    vec3 metal = approximateSpecular(n, v, material.color, material.roughness);
    return mix(dielectric, metal, material.metallic);
}

// Preview of the normals as ambient-lit colours; a drop-in for a scene's applyLights.
vec3 applyNormalLights(vec3 origin, float marched, vec3 direction, vec3 hit, vec3 normal, MaterialId materialId,
                       Material material) {
    material.color = .5 * normal + .5;
    return ambientColor(normal, -direction, material);
}

// ---- background

vec3 sky(vec3 d) {
    float theta = abs(acos(clamp(d.y, -1, 1)) / Pi * 2 - 1);  // 0 at the horizon, 1 straight up or down
    float phi = abs(atan(d.z, d.x) / Pi);

    vec3 blue = mix(sky_dark_purple_qx_color, sky_dark_blue_qx_color, smoothNoise(d * 2) * .5 + .5);
    float thetaNoisy = theta + valueNoise(phi * sky_pink_freq_qx_float) * sky_pink_ampl_qx_float;
    vec3 background = mix(sky_pink_qx_color, blue,
                          smoothstep(sky_pink_offset_qx_float, sky_pink_offset_qx_float + sky_pink_spread_qx_float, thetaNoisy));

    // five thin stripes
    float s = theta - sky_stripes_height_qx_float;
    pDomrepInterval(s, sky_stripes_dist_qx_float * sky_stripes_thick_qx_float, -2, 2);
    background = mix(background, sky_orange_qx_color * 5, 1 - smoothstep(0, 1e-3, abs(s) - sky_stripes_thick_qx_float));

    if (sky_sun_enabled_qx_bool) {
        vec3 sunColor = mix(sky_sun_color_bottom_qx_color, sky_sun_color_top_qx_color,
                            smoothstep(sky_sun_pos_bottom_qx_float, sky_sun_pos_top_qx_float, d.y - sky_sun_dir_qx_vec3.y)) *
                        sky_sun_intensity_qx_float;
        float a = cos(radians(4.));
        vec3 withSun = mix(background, sunColor, smoothstep(a * .999, a, dot(d, normalize(sky_sun_dir_qx_vec3))));
        // below a line just under the sun every other band cuts the sun away
        float t = -(d.y - sky_sun_stripes_offset_qx_float - sky_sun_dir_qx_vec3.y);
        float k = pDomrepSingle(t, sky_sun_stripes_spacing_qx_float);
        background = mix(withSun, background, mod(k, 2));
    }
    return background * 15;
}

// The sky seen along the ray, taken where it leaves a sphere of radius r around the ground point
// below the camera.
vec3 environmentColor(vec3 o, vec3 d, float r) {
    o -= vec3(camera_position.x, 0, camera_position.z);
    float b = dot(d, o);
    float t = -b + sqrt(b * b - dot(o, o) + r * r);
    return sky(normalize(o + t * d));
}

// ---- specular and Fresnel

float deltaGGX(float alpha2, float NdotV) {
    float NdotV2 = NdotV * NdotV;
    return sqrt(1 + (1 - NdotV2) / NdotV2 * alpha2);
}

// GGX with height-correlated Smith visibility; squares the (already squared) roughness once more.
// Facing away from the light or the eye (n.l or n.v at 0) the formula is inf * 0; the term is 0
// there (its product with n.l is 0 anyway), and those dot products are left out of it so that
// no infinity is ever formed.
float brdfSpecularEpicSmithWithoutFresnel(vec3 V, vec3 L, vec3 N, float roughness) {
    vec3 H = safeNormalize(V + L, N);
    float NdotL = pdot(N, L);
    float NdotV = pdot(N, V);
    float NdotH = pdot(N, H);
    // Below this, (1 - x^2) / x^2 in deltaGGX is no longer a normal float.
    bool facing = NdotL > 1e-15 && NdotV > 1e-15;
    NdotL = facing ? NdotL : 1.;
    NdotV = facing ? NdotV : 1.;
    float alpha = roughness * roughness;
    float alpha2 = alpha * alpha;
    float divisor = max(Pi * square(NdotH * NdotH * (alpha2 - 1) + 1), 1e-8);
    divisor *= deltaGGX(alpha2, NdotV) + deltaGGX(alpha2, NdotL);
    divisor *= 2 * NdotL * NdotV;
    return facing ? max(alpha2 / divisor, 0) : 0.;
}

vec3 fresnel(vec3 V, vec3 L, vec3 F0) {
    vec3 H = safeNormalize(V + L, V);
    float x = pdot(V, H);
    return F0 + (1 - F0) * exp2((-5.55473 * x - 6.98316) * x);
}

// ---- spot light

float getDistanceAttenuation(vec3 lightVector) { return 1 / (Pi * dot(lightVector, lightVector)); }

// 1 on the axis, 0 at the outer angle and beyond. The cosine is clamped: for unit vectors it can
// round past 1, where acos has no value.
float getAngleAttenuation(vec3 L, PointLight light) {
    float angle = acos(clamp(-dot(light.direction, L), -1, 1));
    return square(1 - smoothstep(0, light.angle, angle));
}

vec3 applyPointLight(vec3 origin, float marched, vec3 direction, vec3 hit, vec3 normal, Material material,
                     PointLight light) {
    vec3 lightVector = light.position - hit;
    vec3 L = normalize(lightVector);
    float attenuation = getDistanceAttenuation(lightVector) * getAngleAttenuation(L, light);
    float s = brdfSpecularEpicSmithWithoutFresnel(-direction, L, normal, material.roughness);
    vec3 dielectric = material.color / Pi + s * fresnel(-direction, L, vec3(.04));
    vec3 metal = s * fresnel(-direction, L, material.color);
    return mix(dielectric, metal, material.metallic) * saturate(dot(normal, L)) * attenuation * light.color * light.power;
}

// ---- sphere light

// Pi times the illuminance of a sphere of the light's radius seen from hit with normal N.
float diffuseSphereLight(vec3 hit, vec3 N, SphereLight light) {
    vec3 lightVector = light.position - hit;
    float D = length(lightVector);
    float cosBeta = clamp(dot(N, lightVector / D), -1, 1);
    float beta = acos(cosBeta);
    float h = D / light.radius;
    if (h * cosBeta > 1) return cosBeta / (h * h);
    float x = sqrt(h * h - 1);
    float y = -x / tan(beta);
    float sinBeta = sin(beta);
    float root = sqrt(max(0, 1 - y * y));
    return (cosBeta * acos(clamp(y, -1, 1)) - x * sinBeta * root) / (Pi * h * h) + atan(sinBeta * root / x) / Pi;
}

// The light vector moved towards the reflection direction R by at most the light's radius.
vec3 specularSphereLightClosestPoint(vec3 lightVector, vec3 R, float radius) {
    vec3 centerToRay = dot(lightVector, R) * R - lightVector;
    return lightVector + centerToRay * saturate(radius / length(centerToRay));
}

vec3 applySphereLight(vec3 origin, float marched, vec3 direction, vec3 hit, vec3 normal, Material material,
                      SphereLight light) {
    vec3 lightVector = light.position - hit;
    float D = length(lightVector);
    float NoL = saturate(dot(normal, lightVector / D));
    float diffuseTerm = diffuseSphereLight(hit, normal, light);
    vec3 diffuse = material.color * max(0, NoL * light.power / (4 * Pi * Pi * square(light.radius)) * diffuseTerm) / Pi;

    vec3 closest = specularSphereLightClosestPoint(lightVector, reflect(direction, normal), light.radius);
    vec3 L = normalize(closest);
    float alphaWide = saturate(material.roughness + light.radius / (2 * D));
    float brdfTerm = brdfSpecularEpicSmithWithoutFresnel(-direction, L, normal, material.roughness);
    float specular = light.power * square(material.roughness / alphaWide) / (4 * Pi * dot(closest, closest)) *
                     saturate(dot(normal, L)) * brdfTerm;

    vec3 dielectric = diffuse + specular * fresnel(-direction, L, vec3(.04));
    vec3 metal = specular * fresnel(-direction, L, material.color);
    return mix(dielectric, metal, material.metallic) * light.color;
}
