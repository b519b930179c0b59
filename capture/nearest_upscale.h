// Integer upscaling by nearest neighbour: each pixel becomes a scale × scale block, so the show's
// pixel art (scanlines, the CRT mask, the pixel font) stays sharp at 2560x1440 or 3840x2160 where
// a video site's own scaling would blur it, and 4:2:0 video keeps a colour sample per drawn pixel
// from a scale of 2 up.
#pragma once

#include <cstdint>
#include <vector>

// `rgba` is width × height 8-bit RGBA; `out` becomes (width·scale) × (height·scale), rows in the
// same order. Scale 1 copies.
void upscaleNearest(const std::vector<uint8_t>& rgba, int32_t width, int32_t height, int32_t scale,
                    std::vector<uint8_t>& out);
