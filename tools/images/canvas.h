// The picture being drawn: premultiplied float RGBA, composited "over" in drawing order, and
// turned into the program's RGBA8 layout at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace images {

struct Colour {
    float r = 0, g = 0, b = 0, a = 1;  // straight, 0..1
};

// Pixel rectangle [x0, x1) × [y0, y1), clipped to the canvas by whoever walks it.
struct PixelBox {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class Canvas {
public:
    Canvas(int32_t width, int32_t height, Colour background);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // Lays `colour` over pixel (x, y) with the given coverage (0..1); outside pixels are ignored.
    void over(int32_t x, int32_t y, const Colour& colour, float coverage);
    // Makes the pixels of the box fully transparent.
    void clear(const PixelBox& box);

    // RGBA8, straight alpha, rows top-down. Colours are rounded; every pixel whose alpha rounds
    // to 0 becomes transparent black, so clamped or filtered samples never pick up a colour.
    std::vector<uint8_t> rgba8() const;

private:
    int32_t width_;
    int32_t height_;
    std::vector<float> pixels_;  // premultiplied RGBA
};

// The first pixel of the outer border that is not fully transparent in an RGBA8 picture, as
// "x,y"; empty when the whole border is transparent.
std::string firstOpaqueBorderPixel(const std::vector<uint8_t>& rgba, int32_t width, int32_t height);

}  // namespace images
