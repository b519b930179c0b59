#include "capture/png_file.h"

#include "files/new_file.h"

#include <png.h>

namespace {

// `stride` in bytes between rows as given; negative walks them from the last one. The picture is
// encoded in memory and then replaces the file whole, so a failed write leaves what was there.
bool writeRgb(const std::string& path, int32_t width, int32_t height, const uint8_t* rgb, png_int_32 stride,
              std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    std::vector<uint8_t> encoded;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb, stride, nullptr) != 0) {
        encoded.resize(size);
        if (png_image_write_to_memory(&image, encoded.data(), &size, 0, rgb, stride, nullptr) == 0) size = 0;
    }
    if (size == 0) {
        error = "could not encode the picture for " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    std::string reason;
    if (!files::replaceFile(path, std::string_view(reinterpret_cast<const char*>(encoded.data()), size), reason)) {
        error = "could not write " + path + ": " + reason;
        return false;
    }
    return true;
}

}  // namespace

bool writeFramePng(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgba,
                   std::vector<uint8_t>& rgb, std::string& error) {
    const size_t pixels = size_t(width) * size_t(height);
    rgb.resize(pixels * 3);
    for (size_t i = 0; i < pixels; ++i) {
        rgb[3 * i + 0] = rgba[4 * i + 0];
        rgb[3 * i + 1] = rgba[4 * i + 1];
        rgb[3 * i + 2] = rgba[4 * i + 2];
    }
    // A negative stride walks the rows from the last one: GL's bottom-up rows come out top-down.
    return writeRgb(path, width, height, rgb.data(), -static_cast<png_int_32>(width * 3), error);
}

bool writeRgbPng(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgb,
                 std::string& error) {
    return writeRgb(path, width, height, rgb.data(), static_cast<png_int_32>(width * 3), error);
}
