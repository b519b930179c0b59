/*
 * Splits a size at its 'x', reads both sides as plain digits and checks them against the smallest
 * and then the largest side allowed, with a different sentence for each refusal.
 */
#include "base/picture_size.h"

#include "base/digits.h"

namespace base {
namespace {

// Up to five digits: anything longer is out of range anyway.
bool parseSide(std::string_view s, int32_t& value) {
    int64_t digits = 0;
    if (!parseDigits(s, 5, digits)) return false;
    value = static_cast<int32_t>(digits);
    return true;
}

}  // namespace

bool parsePictureSize(std::string_view option, std::string_view text, int32_t smallestSide, int32_t& width,
                      int32_t& height, std::string& error) {
    const std::string given = std::string(option) + " " + std::string(text);
    const size_t x = text.find('x');
    int32_t w = 0, h = 0;
    // The missing 'x' is tested first because npos + 1 wraps to 0, which would read the whole text
    // as the height. A second 'x', as in 1x2x3, falls into the height and is refused there as no
    // digit.
    if (x == std::string_view::npos || !parseSide(text.substr(0, x), w) || !parseSide(text.substr(x + 1), h)) {
        error = given + " is not a size; write width x height like 1280x720";
        return false;
    }
    if (w < smallestSide || h < smallestSide) {
        error = given + " is too small: give at least " + std::to_string(smallestSide) + " pixels a side, like 256x144";
        return false;
    }
    if (w > LargestPictureSide || h > LargestPictureSide) {
        error = given + " is too large: give at most " + std::to_string(LargestPictureSide) + " pixels a side";
        return false;
    }
    // Written only once everything has passed, so a refusal leaves the caller's size as it was.
    width = w;
    height = h;
    return true;
}

}  // namespace base
