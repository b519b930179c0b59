// A minimal scene text for the shared scene units: a sphere on the ground plane, lit by the
// environment and one spot light.

float fScene(vec3 p) {
    mUnion(fSphere(p - vec3(0, 1, -5), 1), newMaterialId(1, p));
    return current_dist;
}

bool fSceneFar(vec3 p, out float f) {
    f = min(Inf, fSphere(p - vec3(0, 1, -5), 1));
    return f > .5;
}

Material getMaterial(MaterialId m) {
    Material material = defaultMaterial(vec3(.8, .2, .1));
    if (m.id == id_ground_plane) material.color = vec3(.3);
    return material;
}

bool sceneNeedsNormals() { return true; }

vec3 applyLights(vec3 origin, float marched, vec3 direction, vec3 hit, vec3 normal, MaterialId materialId,
                 Material material) {
    PointLight spot = PointLight(vec3(0, 5, 0), normalize(vec3(0, -1, -1)), .5, vec3(1), 100);
    return material.emission + ambientColor(normal, -direction, material) +
           applyPointLight(origin, marched, direction, hit, normal, material, spot);
}

vec3 applyAfterEffects(vec3 origin, float marched, vec3 direction, vec3 color) { return color; }
