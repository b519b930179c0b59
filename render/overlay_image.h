// OverlayImage: one built-in RGBA8 picture on its own texture unit for the whole run.
//
// Construction only stores, so the show's images can be built before any GL
// context exists. `upload` leaves the texture bound on `unit`; nothing else is ever bound there,
// so shaders read the picture through that fixed binding number.
#pragma once

#include <cstdint>

struct OverlayImage {
    int32_t unit;                 // texture unit (1 to 4)
    const unsigned char* pixels;  // RGBA8, straight alpha, rows top-down, no padding; not owned
    int32_t width;                // pixels
    int32_t height;               // pixels
    uint32_t texture = 0;         // GL texture name, valid after upload

    constexpr OverlayImage(int32_t unit_, const unsigned char* pixels_, int32_t width_, int32_t height_)
        : unit(unit_), pixels(pixels_), width(width_), height(height_) {}

    // Creates the texture from `pixels` as they are: the first stored row (the top of the
    // picture) becomes texture row 0, which GL places at the bottom, so samplers turn their
    // vertical coordinate around (1 - y). Clamped to the edge, linear, one level.
    void upload();
    void bind() const;  // makes `unit` active and binds `texture` there
    void release();
};
