// A framebuffer of 32-bit float textures to draw into and read back exactly, for the tests and
// benchmarks: a colour attachment (RGBA32F) on draw buffer 0 and, with a depth, an R32F one on
// draw buffer 1, as the scene programs write them into render target 0. Needs a current GL context.
#pragma once

#include "gl/gl.h"

#include <array>
#include <cstdint>
#include <vector>

struct FloatTarget {
    enum Attachments : int32_t { Colour = 1, ColourAndDepth = 2 };

    int32_t width;
    int32_t height;
    Attachments attachments;
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depth = 0;  // 0 without a depth

    FloatTarget(int32_t w, int32_t h, Attachments a = Colour) : width(w), height(h), attachments(a) {}
    // Makes it, the texture bindings left as they were, and leaves it bound; false when the
    // framebuffer is not complete.
    bool create();
    void bind() const;  // for drawing, with the viewport over it all
    std::vector<std::array<float, 4>> read() const;  // the colour, rows bottom-up
    std::vector<float> readDepth() const;            // rows bottom-up
    std::array<float, 4> pixel(int32_t x, int32_t y) const { return read()[static_cast<size_t>(y * width + x)]; }
    void release();
};
