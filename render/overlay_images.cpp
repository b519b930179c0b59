/*
 * Builds the pictures from their table; each points into the shared constant pixel array at its
 * row's byte offset and copies no pixels.
 */
#include "render/overlay_images.h"

#include "embedded/demo_overlay_pixels.h"

std::array<OverlayImage, OverlayImageCount> overlayImagesOfTable() {
    return {

#define DEMO_OVERLAY_IMAGE_ENTRY(index, unit, width, height) \
    OverlayImage(unit, content::overlay_pixels.data + overlayImageOffset(index), width, height),
    DEMO_OVERLAY_IMAGES(DEMO_OVERLAY_IMAGE_ENTRY)
#undef DEMO_OVERLAY_IMAGE_ENTRY
    };
}
