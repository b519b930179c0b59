// A shader text that uses one animated and one baked parameter and declares a third itself.
layout(location = 68) uniform vec3 camera_position;
vec3 tint() { return sky_pink_qx_color * post_strobo + camera_position; }
