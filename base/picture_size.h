// A picture size as every command line writes it: "1280x720", width by height in whole pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// The largest side any program draws at; a GL may allow less, which its program checks.
constexpr int32_t LargestPictureSide = 8192;

// Reads `text` given to `option` ("--size") as WxH with both sides from `smallestSide` (what the
// drawing needs) to LargestPictureSide. Answers false with one sentence in `error`, without a
// final full stop, for anything else.
bool parsePictureSize(std::string_view option, std::string_view text, int32_t smallestSide, int32_t& width,
                      int32_t& height, std::string& error);

}  // namespace base
