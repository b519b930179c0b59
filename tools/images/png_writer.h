// PNG copies of the pictures, for people to look at; the program never reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace images {

// Writes RGBA8 pixels (straight alpha, rows top-down) as a PNG file. Answers false with libpng's
// message in `error` when that fails.
bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, int32_t width, int32_t height, std::string& error);

}  // namespace images
