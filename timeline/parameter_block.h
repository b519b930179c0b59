// The parameter block of a shader source: what the build and the studio put before its text.
#pragma once

#include "timeline/source.h"

#include <string>
#include <vector>

namespace timeline_source {

// Shortest text that reads back as the same float, always with a '.' or an exponent ("3.0").
std::string floatText(float value);

struct GlslFile {
    std::string name;  // for messages
    std::string text;
};

// One declaration per parameter whose name occurs as a whole identifier outside comments in any
// of the files: animated ones as located uniforms, the others as constants with their value.
// A parameter that a file declares itself is left to that declaration, which must then agree
// with the timeline: a uniform at the track's location for an animated parameter. Answers false
// and describes the disagreement in `error` otherwise.
bool parameterBlock(const TimelineSource& source, const std::vector<GlslFile>& files, std::string& block,
                    std::string& error);

}  // namespace timeline_source
