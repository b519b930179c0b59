// aman: the pixel-art figure of the 3-D scenes, built from cubes of edge aman_cube_d. In the
// figure's own frame voxel (column c, row r) fills x from .1 c to .1 (c + 1), y from .1 r to
// .1 (r + 1) and z from 0 to .1; columns run from -2 to 13 and rows from 0 to 15, so the figure
// stands on y = 0. Provides aman_cube_d, aman_cube_r, the voxel tables, fAmanSlab (the depth of
// every voxel), fAmanBox and f2AmanBox (a block of voxels, with and without its depth), fAmanX
// (an X-shaped eye), fAmanBound (a box around every voxel), amanFar (where that box stands for
// the figure) and fAmanFigure (the figure for two hand flags and an eye style). Every f here is
// a bound built from fBoxEdge: exact on the faces, too small near edges and corners. Needs Tau
// (common), pRotZ, pMirrorGrid (sdf_domain), f2Box, f2BoxEdge and fBoxEdge (sdf_primitives).

const float aman_cube_d = .1;   // voxel edge
const float aman_cube_r = .05;  // half voxel edge

// The layer 0 <= z <= .1 that holds every voxel: the depth term of each block's bound.
float fAmanSlab(float z) { return abs(z - aman_cube_r) - aman_cube_r; }

// fAmanBox without its depth term, which is fAmanSlab.
float f2AmanBox(vec2 p, vec2 pos, vec2 dim) {
    vec2 h = dim * aman_cube_r;
    return f2BoxEdge(p - pos * aman_cube_d - h, h);
}

// The block of dim.x × dim.y voxels whose lower-left voxel is pos, one voxel deep.
float fAmanBox(vec3 p, vec2 pos, vec2 dim) { return max(f2AmanBox(p.xy, pos, dim), fAmanSlab(p.z)); }

// fAmanX without the depth term of its box, which is fAmanSlab.
float fAmanXWithoutSlab(vec3 p, vec2 pos, vec2 dim, float scale) {
    vec3 h = vec3(dim, 1) * aman_cube_r;
    p -= vec3(pos * aman_cube_d, 0) + h;
    pRotZ(p, Tau / 8);
    float box = f2BoxEdge(p.xy, h.xy);
    pMirrorGrid(p.yx, 0);
    float bars = f2Box(p.xz, .02 * scale);
    return max(bars, box);
}

// A diagonal cross inside a diamond: the box placed like fAmanBox, turned by 45° about its
// centre, intersected with the two bars of half width .02 scale along its diagonals.
float fAmanX(vec3 p, vec2 pos, vec2 dim, float scale) {
    return max(fAmanXWithoutSlab(p, pos, dim, scale), fAmanSlab(p.z));
}

// Voxel blocks as (column, row, width, height): the lower-left voxel and the size in voxels.
const vec4 aman_blocks_always[13] = vec4[](
    vec4(0, 0, 12, 1),   // foot row
    vec4(0, 1, 1, 1),    // foot left
    vec4(1, 2, 3, 1),    // foot left top
    vec4(5, 1, 1, 1),    // foot right
    vec4(2, 3, 1, 3),    // leg left
    vec4(6, 2, 1, 3),    // leg middle
    vec4(10, 1, 1, 1),   // leg right, block 1
    vec4(10, 3, 1, 1),   // leg right, block 2
    vec4(10, 5, 1, 1),   // leg right, block 3
    vec4(2, 12, 1, 3),   // head left
    vec4(9, 12, 1, 3),   // head right
    vec4(3, 15, 6, 1),   // head top
    vec4(3, 11, 6, 1));  // head bottom

const vec4 aman_eyes_square[2] = vec4[](vec4(4, 13, 1, 1), vec4(6, 13, 1, 1));

// One side of the body: [0] with the hand up, [1] with the hand down, seven blocks each.
const vec4 aman_blocks_left[2 * 7] = vec4[](
    vec4(1, 7, 1, 1),     // body left
    vec4(-1, 8, 3, 1),    // arm left bow
    vec4(-2, 9, 1, 6),    // arm left side
    vec4(-1, 10, 1, 1),   // arm left block
    vec4(-1, 12, 2, 1),   // hand left
    vec4(-1, 15, 3, 1),   // hand left fingers
    vec4(1, 13, 1, 1),    // hand left thumb

    vec4(1, 7, 1, 3),     // body left
    vec4(0, 4, 2, 1),     // hand left
    vec4(-1, 5, 1, 1),    // hand left thumb
    vec4(-2, 7, 1, 4),    // arm left
    vec4(0, 8, 1, 1),     // arm left block
    vec4(0, 12, 2, 1),    // shoulder left
    vec4(-1, 11, 1, 1));  // shoulder left block

const vec4 aman_blocks_right[2 * 7] = vec4[](
    vec4(11, 1, 1, 7),    // leg right
    vec4(11, 8, 2, 1),    // arm right bow
    vec4(13, 9, 1, 6),    // arm right side
    vec4(12, 10, 1, 1),   // arm right block
    vec4(11, 12, 2, 1),   // hand right
    vec4(10, 15, 3, 1),   // hand right fingers
    vec4(10, 13, 1, 1),   // hand right thumb

    vec4(11, 1, 1, 3),    // leg right
    vec4(9, 7, 1, 3),     // body right
    vec4(11, 4, 2, 1),    // hand right
    vec4(13, 4, 1, 7),    // arm right
    vec4(12, 8, 1, 1),    // arm right block
    vec4(10, 12, 2, 1),   // shoulder right
    vec4(12, 11, 1, 1));  // shoulder right block

// The middle bar in row 6, indexed by 2 · (left hand down) + (right hand down).
const vec4 aman_body_middle[4] = vec4[](
    vec4(1, 6, 10, 1),    // both hands up
    vec4(1, 6, 12, 1),    // only the left hand up
    vec4(-2, 6, 13, 1),   // only the right hand up
    vec4(-2, 6, 15, 1));  // both hands down

float f2AmanBlock(vec2 p, vec4 block) { return f2AmanBox(p, block.xy, block.zw); }

// A box around every voxel of the figure, hands up or down.
float fAmanBound(vec3 p) { return fBoxEdge(p - vec3(.6, .8, .05), vec3(.8, .8, .05)); }

// Whether a point at fAmanBound's distance `bound` is far enough from the figure that the figure
// is its box's distance there.
bool amanFar(float bound) { return bound > .5; }

// Every block shares the depth term: the minimum of the blocks' outlines, then one max with the
// slab, is the minimum of the blocks' bounds exactly, without a max per block.
float fAmanFigure(vec3 p, bool handUpLeft, bool handUpRight, bool xEyes) {
    float f = f2AmanBlock(p.xy, aman_body_middle[(handUpLeft ? 0 : 2) + (handUpRight ? 0 : 1)]);
    for (int i = 0; i < 13; ++i) f = min(f, f2AmanBlock(p.xy, aman_blocks_always[i]));
    // The pose picks the blocks before they are measured: a branch per pose would cost both poses
    // on llvmpipe, which runs both sides of an if.
    for (int i = 0; i < 7; ++i) f = min(f, f2AmanBlock(p.xy, handUpLeft ? aman_blocks_left[i] : aman_blocks_left[i + 7]));
    for (int i = 0; i < 7; ++i) f = min(f, f2AmanBlock(p.xy, handUpRight ? aman_blocks_right[i] : aman_blocks_right[i + 7]));
    if (xEyes) {
        f = min(f, fAmanXWithoutSlab(p, vec2(3.85, 12.85), vec2(1.3), 1));
        f = min(f, fAmanXWithoutSlab(p, vec2(5.7, 12.85), vec2(1.6), 1.3));
    } else {
        f = min(f, f2AmanBlock(p.xy, aman_eyes_square[0]));
        f = min(f, f2AmanBlock(p.xy, aman_eyes_square[1]));
    }
    return max(f, fAmanSlab(p.z));
}
