// A shader text that uses one animated and one baked parameter; the block declares both.
vec3 tint() { return sky_pink_qx_color * post_strobo; }
