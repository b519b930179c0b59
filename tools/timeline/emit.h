// What the compiler writes: the parameter block of a shader source and the program's constant
// data.
#pragma once

#include "tools/timeline/source.h"

#include <string>
#include <vector>

namespace timeline_source {

// Shortest text that reads back as the same float, always with a '.' or an exponent ("3.0").
std::string floatText(float value);

// One declaration per parameter whose name occurs as a whole identifier in any of the texts:
// animated ones as located uniforms, the others as constants with their value.
std::string parameterBlock(const TimelineSource& source, const std::vector<std::string>& glslTexts);

// C++ source defining timeline::show and timeline::showTrackNames.
std::string dataSource(const FlatTimeline& flat, const std::string& sourceName);

}  // namespace timeline_source
