// How a render target's texels are stored: in half floats as the show draws, or in 32-bit floats
// for a check that nothing a pass writes leaves the half-float range (where drivers differ).
#pragma once

#include <cstdint>

enum class TargetPrecision : int32_t { Half, Float };
