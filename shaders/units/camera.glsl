// camera: view rays of a pinhole camera with shake, and the world-space size of a pixel.
// Provides the global screen_distance and camGetDirectionSS, camGetDirection and
// camGetPixelSize. Needs res and time (scene_outputs or post_head), smoothNoise (noise),
// pQuatRotate (quat_rotate) and, from the parameter block, camera_position (eye point, world
// space), camera_rotation (orientation quaternion, x y z w), camera_focal_length (in the unit of
// camera_sensor_width), camera_sensor_width, aman_2D_mode_qx_bool, aman_2D_camera_width_qx_float,
// camera_shake_intensity_qx_float and camera_shake_freq_qx_float.

// Distance from the eye to the fragment's point on the image plane in screen widths, ignoring
// the vertical offset; each camGetDirection call stores its fragment's value here.
float screen_distance = camera_focal_length / camera_sensor_width;

// Camera-space direction (+z forward) through the pixel position coord; both screen axes are
// divided by the width, so one unit is one screen width.
vec3 camGetDirectionSS(vec2 coord, out float screen_d) {
    vec3 dir = vec3((coord - .5 * res) / res.x, camera_focal_length / camera_sensor_width);
    screen_d = length(dir.xz);
    return normalize(dir);
}

// World-space view direction through this fragment, shaken by noise in screen widths and
// heights; the camera looks along its -z axis.
vec3 camGetDirection() {
    float f = camera_shake_freq_qx_float;
    vec2 shake = vec2(smoothNoise(vec2(time * f, 23)), smoothNoise(vec2(time * f, 283))) * camera_shake_intensity_qx_float;
    vec3 dir = camGetDirectionSS(gl_FragCoord.xy + shake * res, screen_distance);
    dir.z = -dir.z;
    pQuatRotate(dir, camera_rotation);
    return dir;
}

// Half the world-space width of one pixel at distance dist along the ray; the orthographic 2-D
// view has the same footprint at every distance.
float camGetPixelSize(float dist) {
    if (aman_2D_mode_qx_bool) return .5 * aman_2D_camera_width_qx_float / res.x;
    return .5 * dist / (screen_distance * res.x);
}
