// Texture units with a fixed meaning for the whole run: every render-target texture sits on its
// own unit from FirstTargetUnit on, so a pass never binds textures before it draws.
#pragma once

#include <cstdint>

constexpr int32_t FirstTargetUnit = 25;  // first texture unit that holds render-target textures
