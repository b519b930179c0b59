// Lattice scene: an endless lattice of hollow hexagonal tubes along the world x axis, one per
// cell of a mirrored grid in the y-z plane, broken into pieces that shrink along the axis, with
// rods on their edges, cross rods, and glowing chamfers wherever walls and rods meet. A small
// glowing figure bobs and turns inside every tube; green fog swallows the distance. The three
// words of an overlay image can appear one by one under a strobing flash. All motion comes from
// the animated parameters; only the camera shake reads time.
//
// The scene works in the frame p.yxz: its x is world y, its y is world x (the tube axis and the
// figures' up), its z is world z.

const float id_aman = 1;                // figures
const float id_prism = 3;               // tube walls
const float id_verbindung = 4;          // rods
const float id_verbindung_chamfer = 5;  // chamfer faces between walls and rods

layout(binding = WordsImageUnit) uniform sampler2D tex_are_you_ready;  // "ARE" top left, "YOU" top right, "READY?!" below

// ---- shapes

// Cosine and sine of the figures' common turn, once per pixel rather than at every step.
vec2 lattice_turn = unitVector(Tau * matrix_rand_rot_qx_float);

// The point in the frame of the figure of one cell: it bobs along the axis by up to
// matrix_rand_amp_qx_float voxels with the cell's own phase h, and all figures turn together
// about the axis.
vec3 amanFrame(vec3 p, float h) {
    float phase = fract(matrix_rand_phase_qx_float * matrix_rand_freq_qx_float * h + h);
    // powerCurve(3, 1, phase) multiplied out: llvmpipe's pow is an exp2 of a log2, at every step
    float curve = 256. / 27 * (phase * phase * phase) * (1 - phase);
    float bob = (h * 2 - 1) * (-1 + 2 * curve) * matrix_rand_amp_qx_float;
    p.y -= aman_cube_d * bob;
    p.zx = lattice_turn.x * p.zx + lattice_turn.y * vec2(p.x, -p.z);  // pRotY by the common turn
    p.x += .6;  // column 6 on the axis
    return p;
}

float fAman(vec3 p, float h) {
    p = amanFrame(p, h);
    float bound = fAmanBound(p);
    if (amanFar(bound)) return bound;
    float f = fAmanFigure(p, aman_hand_up_left, aman_hand_up_right, false);
    return max(f, aman_cube_d * floor(aman_cut_h_qx_float) - p.y);
}

// Tube pieces of period 10 along the axis, mirrored from cell to cell so that every second
// border joins two pieces into one; they shrink from 6.5 long (k <= 0) to 2 long (k >= 30).
// Long rods run unbroken along the four edges, cross rods every matrix_verbindung_domrep_qx_float.
MatWrap wMatrix(vec3 p, vec2 cell, float h) {
    p.y -= matrix_translation_qx_float;
    vec3 r = p;

    float k = pDomrepMirror(p.y, 10);
    if (h > .5) pFlip(p.y);
    float wall = abs(f2Hexprism(p.xz, matrix_prism_r_qx_float)) - matrix_prism_thick_qx_float;
    float end = 3 * (-1 + 1.5 * (1 - smoothstep(0, 30, k)));
    wall = opIntersectChamfer(wall, p.y - end, matrix_prism_cut_chamfer_qx_float);

    vec2 s = pMirrorTrans(r.zx, matrix_prism_r_qx_float * unitVector(Tau / 12));  // to an edge
    float along = f2Hexprism(r.xz, matrix_prism_thick_qx_float);
    pDomrep(r.y, matrix_verbindung_domrep_qx_float);
    pMirrorGrid(r.xz, 0);
    float across = f2Hexprism(r.yz, matrix_prism_thick_qx_float);
    float rods = opUnionChamfer(along, across, matrix_verbindung_chamfer_qx_float);

    return mUnionChamfer(MatWrap(wall, MaterialId(id_prism, p, vec4(cell, k, 0))),
                         MatWrap(rods, MaterialId(id_verbindung, r, vec4(cell, s))),
                         matrix_verbindung_chamfer_qx_float, id_verbindung_chamfer);
}

float fScene(vec3 p) {
    p = p.yxz;
    vec2 cell = pDomrepMirror(p.xz, aman_domrep_cell_qx_vec2);
    float h = rand(ivec2(cell));  // one random number per cell
    mUnion(fAman(p, h), newMaterialId(id_aman, p));
    mUnion(wMatrix(p, cell, h));  // on equal distances the figure keeps the pixel
    return current_dist;
}

// Far from the figures fScene needs only their boxes.
bool fSceneFar(vec3 p, out float f) {
    p = p.yxz;
    vec2 cell = pDomrepMirror(p.xz, aman_domrep_cell_qx_vec2);
    float h = rand(ivec2(cell));
    float bound = fAmanBound(amanFrame(p, h));
    f = min(min(Inf, bound), wMatrix(p, cell, h).f);
    return amanFar(bound);
}

// ---- materials and light

Material getMaterial(MaterialId m) {
    Material material = defaultMaterial(vec3(1));
    material.roughness = 0;
    if (m.id == id_aman) {
        material.color = matrix_aman_color_qx_color;
        material.emission = material.color * 1000 * matrix_aman_glow_intensity_qx_float;
    } else if (m.id == id_prism) {
        material.color = vec3(.2);
    } else if (m.id == id_verbindung_chamfer) {
        material.color = matrix_chamfer_color_qx_color;
        material.emission = material.color * 1000 * matrix_chamfer_glow_intensity_qx_float;
    } else if (m.id == id_verbindung) {
        material.color = vec3(0);
    }
    return material;
}

bool sceneNeedsNormals() { return true; }

vec3 applyLights(vec3 origin, float marched, vec3 direction, vec3 hit, vec3 normal, MaterialId materialId,
                 Material material) {
    return ambientColor(normal, -direction, material) + material.emission;
}

// ---- fog and words

// Screen position to overlay texture coordinates: the picture's top row is texture row 0, and
// its vertical scale is the integer ratio of its width to its height (1 for this picture).
vec2 overlayCoordinates(ivec2 size) {
    float k = float(size.x / size.y);
    vec2 uv = gl_FragCoord.xy / res;
    uv.y = (1 - uv.y) * k;
    uv.x -= overlay_offset_x;
    uv.y += overlay_offset_y * k;
    return uv / overlay_scale;
}

// The image colour inverted in a gamma space.
vec3 invertInGamma(vec3 c, float g) { return pow(saturate(1 - pow(saturate(c), vec3(1 / g))), vec3(g)); }

vec3 applyAfterEffects(vec3 origin, float marched, vec3 direction, vec3 color) {
    // Fog from 43.6 % of the marching distance to all of it; a ray that hits nothing shows the
    // fog alone, never the sky.
    vec3 fog = matrix_fog_color_qx_color * 1000 * matrix_fog_lightnesss_qx_float;
    if (!isHit(marched)) {
        color = fog;
    } else {
        float t = pow(smoothstep(1 - matrix_fog_width_qx_float, 1, marched / main_marching_distance), matrix_fog_gamma_qx_float);
        color = mix(color, fog, t);
    }

    float visible = overlay_visible_are_you_ready_qx_float;  // 1, 2, 3: that many words
    if (visible > 0) {
        vec2 uv = overlayCoordinates(textureSize(tex_are_you_ready, 0));
        // The image has one level: an explicit level 0 samples the same and needs no derivatives.
        vec4 c = textureLod(tex_are_you_ready, uv, 0);
        // One strobe cycle: negative words, then the picture flashes white while the words turn
        // back to normal, then white with normal words until the phase wraps.
        float s = fract(overlay_strobo_qx_float);
        float flash = smoothstep(.33, .66, s);
        color = mix(color, vec3(overlay_ready_background_brightness_qx_float), flash);
        bool shown = (visible >= 1 && uv.y < .5 && uv.x < .5) || (visible >= 2 && uv.y < .5) || visible >= 3;
        if (shown) {
            if (s > 0) c.rgb = mix(invertInGamma(c.rgb, post_strobo_gamma), c.rgb, flash);
            color = mix(color, c.rgb * overlay_brightness, c.a);
            if (c.a > 0) out_depth = 0;
        }
    }
    return color;
}
