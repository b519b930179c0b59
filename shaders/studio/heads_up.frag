#version 430
// The studio's heads-up text over the finished picture: a grid of cells, each `scale` screen
// pixels square, laid from the top-left corner on a dark band. A cell holds a kind of
// studio/heads_up.h's TextKind: the band, text, error text, nothing (the picture shows through),
// dim text, the cursor's band, a rule, a curve, a key's mark or a marked block; cells beyond
// `extent` leave the picture as it is.

layout(location = 0) uniform vec2 res;
layout(location = 1) uniform float scale;   // screen pixels per cell edge, a whole number
layout(location = 2) uniform vec2 extent;   // cells in use: columns, rows

layout(binding = 0) uniform usampler2D cells;  // row 0 is the top row

out vec4 out_color;

const vec4 Kinds[10] = vec4[10](
    vec4(0, 0, 0, .65),        // band
    vec4(1),                   // text
    vec4(1, .45, .35, 1),      // error text
    vec4(0),                   // clear
    vec4(.6, .6, .6, 1),       // dim text
    vec4(.2, .3, .55, .85),    // the cursor's band
    vec4(.45, .45, .45, .8),   // a rule
    vec4(.35, 1, .6, 1),       // a curve
    vec4(1, .8, .2, 1),        // a key's mark
    vec4(.35, .25, .1, .85));  // a marked block

ivec2 cellAt(vec2 fragment) {
    return ivec2(floor(vec2(fragment.x, res.y - fragment.y) / scale));
}

void main() {
    ivec2 cell = cellAt(gl_FragCoord.xy);
    if (any(greaterThanEqual(cell, ivec2(extent)))) discard;
    uint kind = min(texelFetch(cells, cell, 0).r, 9u);
    if (kind == 3u) discard;
    out_color = Kinds[kind];
}
