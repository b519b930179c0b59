/*
 * Writes an RGBA8 picture to a PNG file through libpng's simplified API, which needs no row
 * pointers or error jumps.
 */
#include "tools/images/png_writer.h"

#include <png.h>

#include <cstring>

namespace images {

bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, int32_t width, int32_t height, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // The first 0 keeps 8-bit samples; the second, the row stride, means tightly packed rows.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace images
