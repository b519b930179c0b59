/*
 * Lists fixed camera and parameter settings under names, so that the programs sharing them draw
 * from the same values. The figure and lattice views start from a base list and append their
 * changes with overridden; applySettings writes the entries in order, so the appended value
 * stands, and a parameter that a view does not name keeps the 0 it is reset to. The title card
 * view has no base.
 */
#include "support/scene_views.h"

#include <cmath>

namespace {

// A quaternion (x, y, z, w) turning by `pitch` about x (negative looks down), then by `yaw`
// about y (positive turns left).
std::array<float, 4> lookRotation(float yaw, float pitch) {
    const float cy = std::cos(yaw / 2), sy = std::sin(yaw / 2), cp = std::cos(pitch / 2), sp = std::sin(pitch / 2);
    // The product of the yaw and pitch quaternions, built from half angles and of length 1. With
    // yaw .2 and pitch -.14 it gives about (-.070, .100, .007, .993); with both 0 it gives (0, 0,
    // 0, 1). Swapping the factors would flip the sign of z and tilt the horizon.
    return {cy * sp, sy * cp, -sy * sp, cy * cp};
}

// A component left out is 0, and applySettings passes on just as many as the uniform's type has.
// The camera stands at x = 1.6, z = 5.8 and is turned left by .2, so its axis comes back towards
// the middle: at z = 0 it is near x = .4.
Settings figureBase() {
    return {
        {"camera_position", {1.6f, 1.5f, 5.8f}},
        {"camera_rotation", lookRotation(.2f, -.14f)},
        {"camera_focal_length", {.035f}},
        {"camera_exposure_qx_float", {-4.195f}},
        {"main_marching_distance", {60}},
        {"main_ground_plane_enabled_qx_bool", {1}},
        {"aman_2D_camera_width_qx_float", {10}},
        {"aman_domrep_cell_qx_vec2", {1.6f, 1.6f}},
        {"aman_color_qx_color", {.8f, .8f, .8f}},
        {"aman_hand_up_left", {1}},
        {"aman_glow_pixel_intensity_qx_float", {.01f}},
        {"aman_glow_eye_intensity_qx_float", {.01f}},
        {"aman_glow_body_intensity_qx_float", {.0005f}},
        {"aman_glowgroup_size_qx_float", {5}},
        {"aman_glowgroup_offset_qx_float", {3}},
        {"aman_cut_h_qx_float", {0}},
        {"plate_show_color_qx_bool", {1}},
        {"plate_glow_intensity_qx_float", {.01f}},
        {"plate_glow_random_seed_qx_float", {0}},
        {"matrix_prism_r_qx_float", {5}},
        {"spot1_pos_qx_vec3", {-3, 4, 2}},
        {"spot1_dir_qx_vec2", {.75f, .45f}},
        {"spot1_angle_qx_float", {.1f}},
        {"spot1_power_qx_float", {1}},
        {"spot2_pos_qx_vec3", {0, 4, 2}},
        {"spot2_dir_qx_vec2", {.75f, .45f}},
        {"spot2_angle_qx_float", {.1f}},
        {"spot2_power_qx_float", {1}},
        {"spot3_pos_qx_vec3", {3, 4, 2}},
        {"spot3_dir_qx_vec2", {.75f, .45f}},
        {"spot3_angle_qx_float", {.1f}},
        {"spot3_power_qx_float", {1}},
        {"overlay_scale", {1}},
    };
}

// overlay_scale and overlay_brightness are set here although this list switches no overlay on;
// lattice_words then only has to add the visibility and strobo values to its camera.
Settings latticeBase() {
    return {
        {"camera_position", {-2.5f, .3f, 1.6f}},  // inside the tube of cell (0, 0)
        {"camera_rotation", lookRotation(-1.3f, 0)},
        {"camera_focal_length", {.02f}},
        {"camera_exposure_qx_float", {-4.195f}},
        {"main_marching_distance", {60}},
        {"aman_2D_camera_width_qx_float", {10}},
        {"aman_domrep_cell_qx_vec2", {8, 8}},
        {"matrix_prism_r_qx_float", {2.5f}},
        {"matrix_aman_glow_intensity_qx_float", {.036f}},
        {"matrix_rand_amp_qx_float", {4}},
        {"matrix_rand_freq_qx_float", {1}},
        {"matrix_rand_phase_qx_float", {.3f}},
        {"matrix_rand_rot_qx_float", {.1f}},
        {"matrix_translation_qx_float", {2}},
        {"matrix_fog_lightnesss_qx_float", {.05f}},
        {"aman_hand_up_left", {1}},
        {"aman_hand_up_right", {0}},
        {"overlay_scale", {1}},
        {"overlay_brightness", {1}},
        {"post_strobo_gamma", {1}},
    };
}

}  // namespace

const std::vector<SceneView>& representativeViews() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Setting keeps names as string views; they point to literals here, and a name assembled at
    // run time would have to outlive the list. In figure_field, camera_position occurs twice, and
    // (-2.5, 3.2, -3) wins over the base's (1.6, 1.5, 5.8).
    static const std::vector<SceneView> views = {
        {"figure_solo", Scene::Figure, figureBase()},
        {"figure_field", Scene::Figure,
         overridden(figureBase(), {{"aman_domrep_qx_bool", {1}},
                             {"camera_position", {-2.5f, 3.2f, -3}},
                             {"camera_rotation", lookRotation(-2.3f, -.35f)},
                             {"aman_hand_up_solo_qx_bool", {1}},
                             {"aman_hand_up_right", {1}},
                             {"aman_single_jump_height_qx_float", {3}},
                             {"aman_eye_switch_qx_bool", {1}},
                             {"aman_ceiling_qx_bool", {1}}})},
        {"figure_2d", Scene::Figure,
         overridden(figureBase(), {{"aman_2D_mode_qx_bool", {1}},
                             {"aman_2D_camera_width_qx_float", {1.7f}},
                             {"camera_position", {.6f, 1.55f, 5}},
                             {"camera_rotation", {0, 0, 0, 1}},
                             {"aman_jump_h_qx_float", {3}},
                             {"aman_jump_anim_qx_float", {.25f}},
                             {"overlay_visible_qx_loves_mirova_qx_bool", {1}},
                             {"overlay_offset_x", {0}},
                             {"overlay_offset_y", {-.85f}},
                             {"overlay_scale", {1}},
                             {"camera_exposure_qx_float", {0}}})},
        {"lattice_inside", Scene::Lattice, latticeBase()},
        {"lattice_outside", Scene::Lattice,
         overridden(latticeBase(), {{"camera_position", {-4, 4, 4}}, {"camera_rotation", lookRotation(-1.3f, -.22f)}})},
        {"lattice_words", Scene::Lattice,
         overridden(latticeBase(), {{"camera_position", {-4, 4, 4}},
                              {"camera_rotation", lookRotation(-1.3f, -.22f)},
                              {"overlay_visible_are_you_ready_qx_float", {3}},
                              {"overlay_strobo_qx_float", {.2f}}})},
        {"title_card", Scene::TitleCard,
         {{"overlay_offset_x", {0}},
          {"overlay_offset_y", {0}},
          {"overlay_scale", {1}},
          {"overlay_brightness", {1}},
          {"camera_exposure_qx_float", {0}}}},
    };
    return views;
}
