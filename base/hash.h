// FNV-1a, 64 bits: a quick hash of bytes, for keys and fingerprints (the lighting-map cache, what
// drew a shard). Not for anything an adversary chooses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hash {

constexpr uint64_t Start = 14695981039346656037ull;

inline uint64_t fnv1a(const void* data, size_t size, uint64_t h = Start) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

// A text with its terminating NUL, so that "ab" + "c" and "a" + "bc" differ; null as the empty text.
inline uint64_t text(const char* s, uint64_t h) { return s == nullptr ? fnv1a("", 1, h) : fnv1a(s, std::strlen(s) + 1, h); }

inline uint64_t integer(int32_t value, uint64_t h) { return fnv1a(&value, sizeof value, h); }

}  // namespace hash
