// Shared pieces of the GL tests: one headless context for the whole test program and small
// float render targets to draw into and read back.
#pragma once

#include "gl/gl.h"

#include <array>
#include <cstdint>
#include <vector>

// The headless screen's size: each test program links one of tests/test_screen_*.cpp, the small
// one or the one for programs that present whole pictures.
struct TestScreen {
    int32_t width;
    int32_t height;
};
extern const TestScreen testScreen;

// A framebuffer with one RGBA32F texture, bound for drawing with the viewport set by bind().
struct FloatTarget {
    int32_t width;
    int32_t height;
    GLuint framebuffer = 0;
    GLuint texture = 0;

    FloatTarget(int32_t w, int32_t h) : width(w), height(h) {}
    void create();
    void bind() const;
    std::vector<std::array<float, 4>> read() const;  // rows bottom-up
    std::array<float, 4> pixel(int32_t x, int32_t y) const { return read()[static_cast<size_t>(y * width + x)]; }
    void release();
};
