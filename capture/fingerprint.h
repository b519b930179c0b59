// What a capture program draws with, as one number: its programs' texts, the animation, the
// pictures and the music built into it. Two builds that draw differently (an edited shader, a
// changed timeline) have different fingerprints; a shard carries the fingerprint of the build that
// drew it, so that a join refuses shards of another build.
#pragma once

#include <cstdint>
#include <string>

struct Show;

uint64_t programFingerprint(const Show& show);
// The fingerprint as 16 hexadecimal digits.
std::string fingerprintText(uint64_t fingerprint);
