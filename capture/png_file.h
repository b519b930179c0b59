// PNG files of presented frames and of pictures made on the CPU (libpng's simplified writer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes the 8-bit RGBA frame (rows bottom-up, as GL reads them) as an RGB PNG with its top row
// first. `rgb` is scratch space kept between frames. Answers false with a sentence in `error`.
bool writeFramePng(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgba,
                   std::vector<uint8_t>& rgb, std::string& error);

// Writes 8-bit RGB rows given from the top. Answers false with a sentence in `error`.
bool writeRgbPng(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgb,
                 std::string& error);
