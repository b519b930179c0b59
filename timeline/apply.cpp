#include "timeline/apply.h"

namespace timeline {

// No tracks yet: the animation data arrives with the timeline compiler.
void applyToCurrentProgram(uint32_t /*program*/, int32_t /*t*/) {}

}  // namespace timeline
