// A picture source: one drawing command a line, drawn in order onto the picture's background
// (format and examples in content/images/README.md).
#pragma once

#include "base/pixel_font.h"

#include <cstdint>
#include <string>
#include <vector>

namespace images {

struct RenderedPicture {
    std::vector<uint8_t> rgba;         // RGBA8, straight alpha, rows top-down
    bool transparentBackground = false;
};

// Draws the source at width × height. On failure answers false and says in `error` which line
// is wrong and why.
bool renderPicture(const std::string& source, const PixelFont& font, int32_t width, int32_t height,
                   RenderedPicture& picture, std::string& error);

}  // namespace images
