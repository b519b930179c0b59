// scanlines: when post_scanlines is on, the picture on a curved emulated display of a quarter of
// the resolution (no shadow mask), with the banner image laid over it while its flag is set;
// when off, the picture unchanged and no banner.

// input color: vec3
layout(binding = BannerImageUnit) uniform sampler2D tex_qx_loves_mirova;  // RGBA banner, 480x16, one level

layout(location = 0) out vec3 out_color;

const vec2 warp = vec2(1. / 32, 1. / 24);  // curvature of the screen along x and y

// Bends p like a curved screen; the corners leave the unit square.
vec2 Warp(vec2 p) {
    vec2 q = 2 * p - 1;
    q *= vec2(1 + q.y * q.y * warp.x, 1 + q.x * q.x * warp.y);
    return .5 * q + .5;
}

vec3 banner(vec3 c) {
    ivec2 size = textureSize(tex_qx_loves_mirova, 0);
    int ratio = size.x / size.y;
    vec2 uv = Warp(gl_FragCoord.xy / res);
    uv.y = 1 - uv.y;
    uv.y *= ratio;
    uv.x -= overlay_offset_x;
    uv.y += overlay_offset_y * ratio;
    uv /= overlay_scale;
    vec4 t = texture(tex_qx_loves_mirova, uv);
    return mix(c, t.rgb * overlay_qx_mirova_bright_qx_float, t.a * .3);
}

void main() {
    if (!post_scanlines) {
        out_color = texelAt(color, ivec2(0)).rgb;
        return;
    }
    // A white mask: the display shows scanlines only.
    CrtDisplay display = CrtDisplay(res / 4, -8., -2., 1., 1.);
    out_color = Tri(color, display, Warp(tc)) * Mask(display, gl_FragCoord.xy);
    if (overlay_visible_qx_loves_mirova_qx_bool) out_color = banner(out_color);
}
