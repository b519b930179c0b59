// Figure scene: one pixel-art figure or a field of 8 × 19 of them on a floor of glowing plates,
// lit by the environment and three spot lights, optionally under a huge hexagonal tube; a 2-D
// mode shows a flat, unlit side view, and a banner image can lie over the picture. All motion
// comes from the animated parameters; only the camera shake reads time.

const float id_aman = 1;                // figures
const float id_prism = 3;               // tube wall
const float id_verbindung = 4;          // tube rods
const float id_verbindung_chamfer = 5;  // coloured like the tube wall; no shape here carries it

layout(binding = BannerImageUnit) uniform sampler2D tex_qx_loves_mirova;  // the 480 × 16 banner

// ---- shapes

// The point in the frame of its figure, with the figure's cell of the field and hand flags.
vec3 amanFrame(vec3 p, out vec2 cell, out bool handUpLeft, out bool handUpRight) {
    handUpLeft = aman_hand_up_left;
    handUpRight = aman_hand_up_right;
    cell = vec2(0);
    if (aman_domrep_qx_bool) {
        cell.x = pDomrepInterval(p.x, aman_domrep_cell_qx_vec2.x, -4, 3);
        cell.y = pDomrepInterval(p.z, aman_domrep_cell_qx_vec2.y, 0, 18);
        p.x *= mod(cell.x, 2) * 2 - 1;  // even columns, column 0 included, mirrored
        if (cell == vec2(0, 15)) {
            p.y -= aman_cube_d * aman_single_jump_height_qx_float;  // the solo figure
        } else if (aman_hand_up_solo_qx_bool) {
            handUpLeft = false;
            handUpRight = false;
        }
    }
    if (aman_mirror_qx_bool) p.x = aman_mirror_plane_qx_float * aman_cube_d - p.x;
    // the square root makes the rise fast and the top slow; a key's overshoot below 0 stays on the
    // ground (the root of a negative number has no value)
    p.y -= aman_cube_d * aman_jump_h_qx_float * sqrt(max(aman_jump_anim_qx_float, 0.));
    return p;
}

MatWrap wAman(vec3 p) {
    vec2 cell;
    bool handUpLeft, handUpRight;
    p = amanFrame(p, cell, handUpLeft, handUpRight);
    float bound = fAmanBound(p);
    if (amanFar(bound)) return MatWrap(bound, newMaterialId(id_aman, p));

    float f = fAmanFigure(p, handUpLeft, handUpRight, aman_eye_switch_qx_bool);
    f = max(f, aman_cube_d * floor(aman_cut_h_qx_float) - p.y);
    return MatWrap(f, MaterialId(id_aman, p, vec4(cell, 0, 0)));
}

// A hollow hexagonal tube with vertical axis over row 15 of the field, with rods along its four
// edges and horizontal rods through them; nothing of it exists below matrix_cut_qx_float.
MatWrap wMatrix(vec3 p) {
    p.y -= matrix_cut_qx_float;
    p.z -= 15 * aman_domrep_cell_qx_vec2.y;
    float wall = abs(f2Hexprism(p.xz, matrix_prism_r_qx_float)) - matrix_prism_thick_qx_float;

    vec3 q = p;
    vec2 s = pMirrorTrans(q.zx, matrix_prism_r_qx_float * unitVector(Tau / 12));  // to an edge
    float rod = f2Hexprism(q.xz, matrix_prism_thick_qx_float);
    pMirrorGrid(q.xz, 0);
    float across = f2Hexprism(q.yz, matrix_prism_thick_qx_float);

    MatWrap tube = mUnion(MatWrap(wall, MaterialId(id_prism, p, vec4(0))),
                          MatWrap(min(rod, across), MaterialId(id_verbindung, q, vec4(0, 0, s))));
    tube.f = max(tube.f, -p.y);
    return tube;
}

float fScene(vec3 p) {
    mUnion(wAman(p));
    if (aman_ceiling_qx_bool) mUnion(wMatrix(p));
    return current_dist;
}

// Far from the figures fScene needs only their boxes.
bool fSceneFar(vec3 p, out float f) {
    vec2 cell;
    bool handUpLeft, handUpRight;
    float bound = fAmanBound(amanFrame(p, cell, handUpLeft, handUpRight));
    f = min(Inf, bound);
    if (aman_ceiling_qx_bool) f = min(f, wMatrix(p).f);
    return amanFar(bound);
}

// ---- materials

// Plates of side 2w with dark separator lines that fade with the distance from the camera; some
// plates glow in one of three colours, chosen by hashing the plate number.
Material plateMaterial(vec3 hit) {
    Material material = defaultMaterial(plate_ground_color_qx_color);
    material.metallic = 1;
    material.roughness = 1;

    float w = aman_plate_width_qx_float;
    vec2 p = hit.xz - aman_plate_offset_qx_vec2;
    vec2 number = pDomrepGrid(p.yx, vec2(w));  // (z plate, x plate); p.x is now minus the distance to the nearest border
    pMirrorTrans(p.x, aman_plate_sep_width_qx_float);
    float f = p.x;

    if (f < 0) {
        float fade = 1 - smoothstep(plate_seperator_alpha_radius_qx_float,
                                    plate_seperator_alpha_radius_qx_float + plate_seperator_alpha_width_qx_float,
                                    distance(camera_position.xz, hit.xz));
        float a = plate_seperator_alpha_qx_float * pow(fade, plate_seperator_alpha_gamma_qx_float);
        material.color = mix(material.color, plate_seperator_color_qx_color, a);
        material.metallic = 1 - a;
        material.emission = material.color * plate_separator_emission_qx_float * a;
    } else if (plate_show_single1_qx_bool && number == vec2(0, 1)) {
        material.color = plate_color_01_qx_color;
        material.emission = material.color * 1000 * plate_glow_intensity_qx_float;
    } else if (plate_show_single2_qx_bool && number == vec2(-1, 1)) {
        material.color = plate_color_02_qx_color;
        material.emission = material.color * 1000 * plate_glow_intensity_qx_float;
    } else if (plate_show_color_qx_bool) {
        number += floor(plate_glow_random_seed_qx_float);
        uint k = hash(uint(int(number.x)) + hash(uint(int(number.y)))) % 15u;
        if (k < 3u) {
            const vec3 colors[3] = vec3[](plate_color_01_qx_color, plate_color_02_qx_color, plate_color_03_qx_color);
            material.color = colors[int(k)];
            vec2 c = hit.xz - aman_plate_offset_qx_vec2 - .5 * w;  // offset from the plate centre
            pDomrep(c, vec2(2 * w));
            float g = pow(1 - smoothstep(0, w, length(c) / sqrt(2.)), plate_glow_gamma_qx_float);
            material.emission = material.color * 1000 * plate_glow_intensity_qx_float * mix(plate_glow_offset_qx_float, 1, g);
        }
    }
    return material;
}

// Glow groups: voxels that light up together, numbered 0 to 14, as a picture of the voxels from
// column -3 to 14 and row 16 down to -1; -1 where a voxel is in no group.
const int aman_glow_group_map[18 * 18] = int[](
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 11, -1, -1, -1,  // row 16
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 11, -1, -1, -1,  // row 15
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 11, -1, -1, -1,  // row 14
    -1, -1, -1, 13, -1, -1, -1,  4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // row 13
    -1, -1, -1, 13, -1, -1, -1, -1,  8, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // row 12
    -1, -1, -1, -1, -1, -1, -1, -1,  8, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // row 11
    -1, -1, -1, -1, -1, -1, -1, -1,  8, -1, -1, -1,  2, -1, -1, -1, -1, -1,  // row 10
     3,  3,  3, -1, -1, -1, -1, -1, -1, -1, -1,  2,  2,  2, -1, -1, 14, 14,  // row 9
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // row 8
    -1, -1, -1, -1, -1, -1, -1,  1, -1, -1,  7, -1, -1, -1, -1, -1, -1, -1,  // row 7
    -1, -1, -1,  9, -1, -1, -1,  1, -1, -1,  7, -1, -1, -1, -1, -1, -1, -1,  // row 6
    -1, -1, -1, -1, -1, -1, -1,  1, -1, -1,  7, -1, -1, -1, -1, -1,  5,  5,  // row 5
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // row 4
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 10, 10, -1, -1, -1, -1,  // row 3
    -1, -1, -1, -1, -1, -1, 12, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // row 2
    -1, -1,  0,  0, -1, -1, -1, -1, -1, -1,  6, -1, -1, -1, -1, -1, -1, -1,  // row 1
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  6, -1, -1, -1, -1, -1, -1, -1,  // row 0
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  6, -1, -1, -1, -1, -1, -1, -1);  // row -1

// The group of the voxel (column, row), or -1: one lookup, where a search through lists of voxels
// would run to its end at every pixel on llvmpipe.
int amanGlowGroup(ivec2 voxel) {
    ivec2 c = voxel + ivec2(3, 1);  // from column -3, row -1
    ivec2 inside = clamp(c, 0, 17);
    int group = aman_glow_group_map[(17 - inside.y) * 18 + inside.x];
    return c == inside ? group : -1;
}

// Groups offset, offset + 1, ... (mod 15) are lit, aman_glowgroup_size_qx_float of them; fifteen
// consecutive numbers already cover every group.
bool amanGlowGroupLit(int group) {
    for (int i = 0; i < 15 && float(i) < aman_glowgroup_size_qx_float; ++i)
        if (int(mod(i + aman_glowgroup_offset_qx_float, 15)) == group) return true;
    return false;
}

Material amanMaterial(MaterialId m) {
    vec2 cell = m.misc.xy;
    vec2 v = floor(m.coord.xy / aman_cube_d);
    vec3 l = vec3(mod(m.coord.xy, aman_cube_d) / aman_cube_r - 1, m.coord.z);  // voxel-local point
    // 1 in the middle of a face; 0 at the corners and beyond, where a hit in front of the surface
    // lies (pow of a negative number has no value)
    float centre = pow(max(1 - length(l) / sqrt(3.), 0.), aman_glow_gamma_qx_float);

    float t = amanGlowGroupLit(amanGlowGroup(ivec2(v))) ? centre : 0;
    // a checkerboard of 5 × 5-voxel blocks in four colours, shifted per figure at random
    vec2 ab = floor(vec2((v.x + 3) / 5, (v.y + 1) / 5) + aman_glow_color_offset_qx_float + 100 * rand(ivec2(cell)));
    const vec3 colors[4] = vec3[](aman_glow_colors_01_qx_color, aman_glow_colors_02_qx_color,
                                  aman_glow_colors_03_qx_color, aman_glow_colors_04_qx_color);
    vec3 glowColor = colors[int(mod(ab.x, 2)) * 2 + int(mod(ab.y, 2))];
    vec3 pixelGlow = glowColor * 1000 * aman_glow_pixel_intensity_qx_float * t;

    float te = v == vec2(4, 13) || v == vec2(6, 13) ? centre : 0;
    vec3 eyeGlow = aman_glow_eye_color_qx_color * 1000 * aman_glow_eye_intensity_qx_float * te;
    vec3 bodyGlow = aman_color_qx_color * 1000 * aman_glow_body_intensity_qx_float;

    Material material = defaultMaterial(aman_color_qx_color);
    material.roughness = 0;
    material.emission = pixelGlow;
    if (!aman_glow_single_qx_bool || cell == vec2(0, 15)) material.emission += eyeGlow + bodyGlow;
    return material;
}

Material getMaterial(MaterialId m) {
    if (m.id == id_ground_plane) return plateMaterial(m.coord);
    if (m.id == id_aman) return amanMaterial(m);
    Material material = defaultMaterial(vec3(1));
    material.roughness = .1;
    if (m.id == id_verbindung) material.color = vec3(.2);
    return material;
}

// ---- lights and overlay

// Direction as (phi, theta) in turns, cone angle in turns.
PointLight spotLight(vec3 position, vec2 direction, float angle, vec3 color, float power) {
    return PointLight(position, unitVector(Tau * direction), Tau * angle, color, 1e5 * power);
}

bool sceneNeedsNormals() { return !aman_2D_mode_qx_bool; }  // the 2-D mode is unlit

vec3 applyLights(vec3 origin, float marched, vec3 direction, vec3 hit, vec3 normal, MaterialId materialId,
                 Material material) {
    if (aman_2D_mode_qx_bool) return material.color;  // flat and unlit
    const int count = 3;
    PointLight spots[count] = PointLight[](
        spotLight(spot1_pos_qx_vec3, spot1_dir_qx_vec2, spot1_angle_qx_float, spot1_color_qx_color, spot1_power_qx_float),
        spotLight(spot2_pos_qx_vec3, spot2_dir_qx_vec2, spot2_angle_qx_float, spot2_color_qx_color, spot2_power_qx_float),
        spotLight(spot3_pos_qx_vec3, spot3_dir_qx_vec2, spot3_angle_qx_float, spot3_color_qx_color, spot3_power_qx_float));
    vec3 color = material.emission + ambientColor(normal, -direction, material);
    for (int i = 0; i < count; ++i) color += applyPointLight(origin, marched, direction, hit, normal, material, spots[i]);
    return color;
}

// Screen position to overlay texture coordinates: the picture's top row is texture row 0, and
// its vertical scale is the integer ratio of its width to its height (30 for the banner).
vec2 overlayCoordinates(ivec2 size) {
    float k = float(size.x / size.y);
    vec2 uv = gl_FragCoord.xy / res;
    uv.y = (1 - uv.y) * k;
    uv.x -= overlay_offset_x;
    uv.y += overlay_offset_y * k;
    return uv / overlay_scale;
}

vec3 applyAfterEffects(vec3 origin, float marched, vec3 direction, vec3 color) {
    if (!overlay_visible_qx_loves_mirova_qx_bool) return color;
    // The banner has one level: an explicit level 0 samples the same and needs no derivatives.
    vec4 c = textureLod(tex_qx_loves_mirova, overlayCoordinates(textureSize(tex_qx_loves_mirova, 0)), 0);
    if (c.a > 0) out_depth = 0;
    return mix(color, c.rgb * 10, c.a);
}
