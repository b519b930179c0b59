#version 430
// The studio's heads-up text over the finished picture: a grid of cells, each `scale` screen
// pixels square, laid from the top-left corner on a dark band. A cell holds 0 (band), 1 (text)
// or 2 (error text); cells beyond `extent` leave the picture as it is.

layout(location = 0) uniform vec2 res;
layout(location = 1) uniform float scale;   // screen pixels per cell edge, a whole number
layout(location = 2) uniform vec2 extent;   // cells in use: columns, rows

layout(binding = 0) uniform usampler2D cells;  // row 0 is the top row

out vec4 out_color;

const vec4 Band = vec4(0, 0, 0, .65);
const vec4 Text = vec4(1);
const vec4 ErrorText = vec4(1, .45, .35, 1);

ivec2 cellAt(vec2 fragment) {
    return ivec2(floor(vec2(fragment.x, res.y - fragment.y) / scale));
}

void main() {
    ivec2 cell = cellAt(gl_FragCoord.xy);
    if (any(greaterThanEqual(cell, ivec2(extent)))) discard;
    uint kind = texelFetch(cells, cell, 0).r;
    out_color = kind == 0u ? Band : kind == 1u ? Text : ErrorText;
}
