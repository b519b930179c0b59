// Title card: the closing card of the show. No geometry: the 1280 × 720 title-card image over
// black, placed, scaled and brightened by the overlay parameters and exposed like the other
// scenes. Offsets 0 and scale 1 show the card exactly full screen; the scale enlarges it about the
// top left corner; a positive overlay_offset_y moves it up.
//
// Depth: 0 under every pixel the card covers (alpha above 0), so the post chain treats the card
// as an overlay; far_depth under the fully transparent rest, the black background, so that every
// pixel of the depth attachment is written and the background reads as far away, as a ray that
// hits nothing does in the 3-D scenes.

layout(binding = TitleCardImageUnit) uniform sampler2D tex_qx_loves_all;  // the title card, straight alpha

const float far_depth = 1e3;

void main() {
    ivec2 size = textureSize(tex_qx_loves_all, 0);
    float k = float(size.x / size.y);  // an integer ratio: 1 for the 16:9 card
    vec2 uv = gl_FragCoord.xy / res;
    uv.y = (1 - uv.y) * k;  // the picture's top row is texture row 0
    uv.x -= overlay_offset_x;
    uv.y += overlay_offset_y * k;
    uv /= overlay_scale;

    vec4 c = texture(tex_qx_loves_all, uv);
    out_color = mix(vec3(0), c.rgb * overlay_brightness, c.a) * exp2(camera_exposure_qx_float);
    out_depth = c.a > 0 ? 0 : far_depth;
}
