// Shared pieces of the GL tests: one headless context for the whole test program and small
// float render targets to draw into and read back.
#pragma once

#include "gl/gl.h"
#include "support/float_target.h"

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

// Float targets to draw into and read back: support/float_target.h.
