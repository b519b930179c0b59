// The steady clock, in nanoseconds: for measuring how long work takes and for timing audio
// positions. Any layer may read it.
#pragma once

#include <chrono>
#include <cstdint>

namespace base {

inline int64_t monotonicNanoseconds() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace base
