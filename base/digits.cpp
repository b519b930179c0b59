/*
 * Builds a number digit by digit, so a stray character leaves `value` part-filled: "12a" answers
 * false with 12 in it.
 */
#include "base/digits.h"

namespace base {

bool parseDigits(std::string_view s, size_t maxDigits, int64_t& value) {
    if (s.empty() || s.size() > maxDigits) return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace base
