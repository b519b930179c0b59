/*
 * Blends colours into a float picture and converts it to bytes at the end. Pixels are
 * premultiplied on construction and stay so through every blend, which lets over() treat colour
 * and alpha alike; rgba8() divides the alpha out again. The border check works on those finished
 * bytes, not on the floats.
 */
#include "tools/images/canvas.h"

#include <algorithm>
#include <cmath>

namespace images {

Canvas::Canvas(int32_t width, int32_t height, Colour background)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width * height) * 4) {
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i + 0] = background.r * background.a;
        pixels_[i + 1] = background.g * background.a;
        pixels_[i + 2] = background.b * background.a;
        pixels_[i + 3] = background.a;
    }
}

void Canvas::over(int32_t x, int32_t y, const Colour& colour, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0.0f) return;
    float a = colour.a * std::min(coverage, 1.0f);
    float* p = &pixels_[static_cast<size_t>(y * width_ + x) * 4];
    // Opaque black at coverage 0.5 on opaque white gives a = 0.5, colour 0 + 1 * 0.5 = 0.5 and
    // alpha 0.5 + 0.5 = 1.
    p[0] = colour.r * a + p[0] * (1.0f - a);
    p[1] = colour.g * a + p[1] * (1.0f - a);
    p[2] = colour.b * a + p[2] * (1.0f - a);
    p[3] = a + p[3] * (1.0f - a);
}

void Canvas::clear(const PixelBox& box) {
    for (int32_t y = std::max(box.y0, 0); y < std::min(box.y1, height_); ++y) {
        for (int32_t x = std::max(box.x0, 0); x < std::min(box.x1, width_); ++x) {
            std::fill_n(&pixels_[static_cast<size_t>(y * width_ + x) * 4], 4, 0.0f);
        }
    }
}

std::vector<uint8_t> Canvas::rgba8() const {
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    std::vector<uint8_t> out(pixels_.size());
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        uint8_t alpha = byte(pixels_[i + 3]);
        // Skipping keeps the zeros the vector was made with, and keeps alpha 0 out of the division
        // below.
        if (alpha == 0) continue;  // transparent black
        for (size_t c = 0; c < 3; ++c) out[i + c] = byte(pixels_[i + c] / pixels_[i + 3]);
        out[i + 3] = alpha;
    }
    return out;
}

std::string firstOpaqueBorderPixel(const std::vector<uint8_t>& rgba, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            if (border && rgba[static_cast<size_t>(y * width + x) * 4 + 3] != 0) {
                return std::to_string(x) + "," + std::to_string(y);
            }
            // The loop's own ++x then lands on the right edge: at width 5 an inner row visits x =
            // 0, 1 and 4.
            if (!border && y > 0 && y < height - 1) x = width - 2;  // inner rows: only their two ends
        }
    }
    return "";
}

}  // namespace images
