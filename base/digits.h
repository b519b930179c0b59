// Unsigned decimal numbers as the command lines and the content sources write them: digits only,
// no sign, no spaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace base {

// Reads `s` as at most `maxDigits` decimal digits (at most 18, so the value cannot overflow).
// False for an empty text, any other character or too many digits.
bool parseDigits(std::string_view s, size_t maxDigits, int64_t& value);

}  // namespace base
