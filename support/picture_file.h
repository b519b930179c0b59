// Scene colour as picture files: tone mapping to 8 bits and PNG reading and writing (libpng).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Linear HDR colour to 8-bit sRGB after x / (1 + x), rows turned top-down for a picture file.
std::vector<uint8_t> toneMapped(const std::vector<std::array<float, 4>>& color, int32_t width, int32_t height);

// PNG files of 8-bit RGB(A), rows from the top. Answer false (with a sentence in `error`) when
// the file cannot be read or written.
bool writePng(const std::string& path, int32_t width, int32_t height, int32_t channels, const uint8_t* pixels,
              std::string& error);
bool readPng(const std::string& path, int32_t& width, int32_t& height, std::vector<uint8_t>& rgb, std::string& error);
