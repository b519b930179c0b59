// The program's constant data written from a timeline source, as the compiler writes it.
#pragma once

#include "timeline/source.h"

#include <string>

namespace timeline_source {

// C++ source defining timeline::show and timeline::showTrackNames.
std::string dataSource(const FlatTimeline& flat, const std::string& sourceName);

}  // namespace timeline_source
