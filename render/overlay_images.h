// The four built-in pictures, in construction and upload order, on their units of the pipeline
// table. This table is the one place that gives their sizes: the image tool (tools/images) renders each picture at the
// size given here, and the program's pixel data is laid out from it.
//
// The pixels of all four lie back to back in one constant array, in table order. Images 1 to 3
// have fully transparent borders, and every fully transparent pixel is black, so samplers that
// clamp to the edge show nothing outside the picture.
#pragma once

#include "render/overlay_image.h"
#include "render/texture_units.h"

#include <array>
#include <cstddef>
#include <cstdint>

//      index unit width height  content                                        sampled by
#define DEMO_OVERLAY_IMAGES(X)                                                                            \
    X(0, SketchImageUnit, 640, 400)     /* strokes around a word on white   no shader         */ \
    X(1, BannerImageUnit, 480, 16)      /* one-line banner of names, hearts Figure, scanlines */ \
    X(2, TitleCardImageUnit, 1280, 720) /* makers, greeting, event logo     Title card        */ \
    X(3, WordsImageUnit, 1280, 720)     /* ARE / YOU / READY?! in blocks    Lattice           */

constexpr int32_t OverlayImageCount = 0
#define DEMO_OVERLAY_IMAGE_COUNT(index, unit, width, height) +1
    DEMO_OVERLAY_IMAGES(DEMO_OVERLAY_IMAGE_COUNT);
#undef DEMO_OVERLAY_IMAGE_COUNT

// Byte offset of image `index` in the back-to-back pixel data; at OverlayImageCount, the total.
constexpr size_t overlayImageOffset(int32_t index) {
    size_t offset = 0;
    int32_t row = 0;
#define DEMO_OVERLAY_IMAGE_OFFSET(index_, unit, width, height) \
    if (row++ < index) offset += size_t{width} * size_t{height} * 4;
    DEMO_OVERLAY_IMAGES(DEMO_OVERLAY_IMAGE_OFFSET)
#undef DEMO_OVERLAY_IMAGE_OFFSET
    return offset;
}

// The four pictures as the table gives them; construction only stores.
std::array<OverlayImage, OverlayImageCount> overlayImagesOfTable();
