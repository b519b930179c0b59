// The show's animation, compiled from content/timeline/show.timeline at build time.
#pragma once

#include "timeline/timeline.h"

namespace timeline {

extern const Timeline show;
extern const char* const showTrackNames[];  // GLSL parameter name of each track, show.trackCount entries

}  // namespace timeline
