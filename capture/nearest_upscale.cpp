/*
 * Writes each source pixel as a run of `scale` pixels in the first row of its block, then copies
 * that finished row into the block's remaining rows.
 */
#include "capture/nearest_upscale.h"

#include <algorithm>
#include <cstring>

void upscaleNearest(const std::vector<uint8_t>& rgba, int32_t width, int32_t height, int32_t scale,
                    std::vector<uint8_t>& out) {
    // Widened before multiplying, so big pictures don't overflow int32_t. A width of 1280 at scale
    // 2 gives 10240 bytes.
    const size_t rowBytes = size_t(width) * size_t(scale) * 4;
    out.resize(rowBytes * size_t(height) * size_t(scale));
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(out.data() + rowBytes * size_t(y) * size_t(scale));
        const uint8_t* source = rgba.data() + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, source + 4 * size_t(x), 4);
            std::fill_n(row + size_t(x) * size_t(scale), scale, pixel);
        }
        for (int32_t copy = 1; copy < scale; ++copy) {
            std::memcpy(reinterpret_cast<uint8_t*>(row) + rowBytes * size_t(copy), row, rowBytes);
        }
    }
}
