// Parameter block of the test programs: the parameters the shared units read, as the timeline
// compiler declares them (animated ones as located uniforms, the rest as constants).
layout(location = 64) uniform float aman_2D_camera_width_qx_float;
layout(location = 65) uniform bool aman_2D_mode_qx_bool;
layout(location = 66) uniform float camera_shake_intensity_qx_float;
const float camera_shake_freq_qx_float = 3;
layout(location = 124) uniform bool main_ground_plane_enabled_qx_bool;
layout(location = 125) uniform float camera_exposure_qx_float;
layout(location = 130) uniform bool sky_sun_enabled_qx_bool;
const vec3 sky_pink_qx_color = vec3(0.859173, 0, 0.116575); // color
const vec3 sky_dark_blue_qx_color = vec3(0.016988, 0.0134733, 0.0370285); // color
const vec3 sky_dark_purple_qx_color = vec3(0.0179364, 0.00775102, 0.0342302); // color
const vec3 sky_orange_qx_color = vec3(0.759299, 0.329729, 0.0802192); // color
const float sky_pink_freq_qx_float = 25.873;
const float sky_pink_ampl_qx_float = 0.019;
const float sky_pink_offset_qx_float = -0.27;
const float sky_pink_spread_qx_float = 0.412;
const float sky_stripes_height_qx_float = 0.383;
const float sky_stripes_dist_qx_float = 34.417;
const float sky_stripes_thick_qx_float = 0.003;
const vec3 sky_sun_dir_qx_vec3 = vec3(0, 0.101, 1);
const float sky_sun_intensity_qx_float = 14.956;
const vec3 sky_sun_color_bottom_qx_color = vec3(0.883179, 0.0134733, 0.0134733); // color
const vec3 sky_sun_color_top_qx_color = vec3(0.708297, 0.0528416, 0.0179364); // color
const float sky_sun_pos_bottom_qx_float = -0.024;
const float sky_sun_pos_top_qx_float = 0.069;
const float sky_sun_stripes_offset_qx_float = -0.013;
const float sky_sun_stripes_spacing_qx_float = 0.01;
