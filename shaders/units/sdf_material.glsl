// sdf_material: distances tagged with materials. Provides the records MaterialId, MatWrap and
// Material, the per-fragment globals calculate_material, current_dist and current_material, and
// the tagged unions: the global forms (mUnion, mIntersect, mUnionChamfer, mUnionSmooth,
// mUnionStairs taking a distance and a tag) fold one shape into current_dist, and track its
// material only while calculate_material is set; the MatWrap forms return the winning pair.
// Also newMaterialId and defaultMaterial. Needs Inf (common) and
// fStairsSeam (sdf_combine).

struct MaterialId {
    float id;     // material number chosen by the scene text (integral)
    vec3 coord;   // point in the shape's own frame when it was measured, for texturing
    vec4 misc;    // free per-shape data (repetition cell, mirror signs)
};

struct MatWrap {
    float f;       // distance
    MaterialId m;  // material of the shape that distance belongs to
};

struct Material {
    vec3 color;       // linear base colour
    float roughness;  // perceptual, 0 to 1
    float metallic;   // 0 dielectric, 1 metal
    float height;     // bump height, carried but not shaded
    vec3 emission;    // emitted radiance, added unlit
};

// Material bookkeeping runs only for the one evaluation at the hit; the march tracks distances.
bool calculate_material = false;
float current_dist = Inf;
MaterialId current_material = MaterialId(0, vec3(0), vec4(0));

MaterialId newMaterialId(float id, vec3 coord) { return MaterialId(id, coord, vec4(0)); }

Material defaultMaterial(vec3 color) { return Material(color, .5, 0, 0, vec3(0)); }

// ---- global forms: fold into current_dist / current_material

void mUnion(float f, MaterialId m) {
    if (calculate_material) {
        if (f < current_dist) {
            current_dist = f;
            current_material = m;
        }
    } else {
        current_dist = min(current_dist, f);
    }
}
void mUnion(MatWrap w) { mUnion(w.f, w.m); }

void mIntersect(float f, MaterialId m) {
    if (calculate_material) {
        if (f > current_dist) {
            current_dist = f;
            current_material = m;
        }
    } else {
        current_dist = max(current_dist, f);
    }
}

// ---- pair forms; on equal distances the second argument wins

MatWrap mUnion(MatWrap w1, MatWrap w2) { return w1.f < w2.f ? w1 : w2; }
MatWrap mIntersect(MatWrap w1, MatWrap w2) { return w1.f > w2.f ? w1 : w2; }
MatWrap mSubtract(MatWrap w1, MatWrap w2) {
    w2.f = -w2.f;
    return mIntersect(w1, w2);
}

// ---- seams with a material of their own; coord holds the two joined distances

MatWrap mUnionChamfer(MatWrap w1, MatWrap w2, float r, float id_chamfer) {
    MatWrap chamfer = MatWrap(sqrt(.5) * (w1.f + w2.f - r), newMaterialId(id_chamfer, vec3(w1.f, w2.f, 0)));
    return mUnion(mUnion(w1, w2), chamfer);
}
void mUnionChamfer(float f2, MaterialId m, float r, float id_chamfer) {
    float f1 = current_dist;
    mUnion(f2, m);
    mUnion(sqrt(.5) * (f1 + f2 - r), newMaterialId(id_chamfer, vec3(f1, f2, 0)));
}

MatWrap mUnionSmooth(MatWrap w1, MatWrap w2, float r, float id_smooth) {
    if (w1.f < r && w2.f < r) {
        float h = clamp(.5 + .5 * (w2.f - w1.f) / r, 0, 1);
        return MatWrap(mix(w2.f, w1.f, h) - r * h * (1 - h), newMaterialId(id_smooth, vec3(w1.f, w2.f, 0)));
    }
    return mUnion(w1, w2);
}
void mUnionSmooth(float f2, MaterialId m, float r, float id_smooth) {
    float f1 = current_dist;
    if (f1 < r && f2 < r) {
        float h = clamp(.5 + .5 * (f2 - f1) / r, 0, 1);
        current_dist = mix(f2, f1, h) - r * h * (1 - h);
        current_material = newMaterialId(id_smooth, vec3(f1, f2, h));
    }
    mUnion(f2, m);
}

void mUnionStairs(float f2, MaterialId m, float r, float n, float id_stairs) {
    vec2 q = vec2(current_dist, f2);
    float stairs = fStairsSeam(q, r, n);
    mUnion(f2, m);
    mUnion(stairs, newMaterialId(id_stairs, vec3(q, 0)));
}
void mUnionStairs(MatWrap w, float r, float n, float id_stairs) { mUnionStairs(w.f, w.m, r, n, id_stairs); }
MatWrap mUnionStairs(MatWrap w1, MatWrap w2, float r, float n, float id_stairs) {
    vec2 q = vec2(w1.f, w2.f);
    float stairs = fStairsSeam(q, r, n);
    return mUnion(mUnion(w1, w2), MatWrap(stairs, newMaterialId(id_stairs, vec3(q, 0))));
}
