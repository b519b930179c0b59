/*
 * Turns float scene colour into tightly packed 8-bit rows and moves such rows to and from PNG
 * files. The result of toneMapped() fits writePng() with three channels, and readPng() gives back
 * the same RGB layout.
 */
#include "support/picture_file.h"

#include <png.h>

#include <algorithm>
#include <cmath>

std::vector<uint8_t> toneMapped(const std::vector<std::array<float, 4>>& color, int32_t width, int32_t height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width * height * 3));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                const float v = std::max(color[static_cast<size_t>((height - 1 - y) * width + x)][static_cast<size_t>(c)], 0.f);
                // NaN passes through max(), since its comparison with 0 is false, and like
                // infinity it ends up as 1, which is full 255.
                const float mapped = std::isfinite(v) ? v / (1 + v) : 1.f;
                // For example v = 1 maps to .5, encodes to about .735 and is stored as 188.
                const float encoded = mapped <= .0031308f ? 12.92f * mapped : 1.055f * std::pow(mapped, 1 / 2.4f) - .055f;
                rgb[static_cast<size_t>((y * width + x) * 3 + c)] = static_cast<uint8_t>(std::lround(encoded * 255));
            }
    return rgb;
}

bool writePng(const std::string& path, int32_t width, int32_t height, int32_t channels, const uint8_t* pixels,
              std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows follow each other without padding.
    if (png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr) == 0) {
        error = "cannot write '" + path + "' (" + image.message + "); check that its folder exists and is writable.";
        return false;
    }
    return true;
}

bool readPng(const std::string& path, int32_t& width, int32_t& height, std::vector<uint8_t>& rgb, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        error = "cannot read '" + path + "' (" + image.message + ").";
        return false;
    }
    // Set before the size is taken, because PNG_IMAGE_SIZE depends on the format; libpng converts
    // other kinds of PNG to it.
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        error = "cannot decode '" + path + "' (" + image.message + ").";
        return false;
    }
    width = static_cast<int32_t>(image.width);
    height = static_cast<int32_t>(image.height);
    return true;
}
