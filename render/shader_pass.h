// ShaderPass: one fragment program drawn as a single triangle that covers the viewport.
//
// The pass owns its program and nothing else: the caller binds the target and sets the viewport,
// and every texture it samples already sits on a fixed unit for the whole run. Construction only
// stores, so passes can live in static tables built before any GL context exists.
#pragma once

// Every pass draws with the shared uniform locations and the fixed texture units; they come
// with this header.
#include "render/texture_units.h"
#include "shaders/uniform_locations.h"
#include "timeline/frame_values.h"
#include "timeline/timeline.h"

#include <cstdint>
#include <string>

struct PassInput {
    int32_t unitIndex;  // texture unit FirstTargetUnit + unitIndex
    int32_t lodBias;    // whole levels, added to explicit-LOD lookups on that unit
};

struct ShaderPass {
    const char* source;       // fragment source, NUL-terminated static text
    uint32_t program = 0;     // GL program name, valid after compile
    int32_t inputCount;       // entries in inputs
    const PassInput* inputs;  // static list, null when inputCount is 0
    const char* name;         // source name for diagnostics
    timeline::LocationSet activeLocations;  // uniform locations the linked program uses, set by compile

    constexpr ShaderPass(const char* source_, int32_t inputCount_, const PassInput* inputs_, const char* name_)
        : source(source_), inputCount(inputCount_), inputs(inputs_), name(name_) {}

    // Builds and links the program, replacing one built before. On failure answers false,
    // describes it in `diagnostic` (which stage of which source failed, with the driver's log)
    // and leaves no GL object behind: `program` is 0.
    bool compile(std::string& diagnostic);
    void use() const;
    // Draws into the bound target of width × height pixels at demo time t (MilliBeats), sending
    // the animated parameters of `frame` (evaluated at t) that the program declares; t < 0 sets
    // neither `time` nor the parameters, and without a frame there are no parameters to send.
    void draw(int32_t width, int32_t height, int32_t t, const timeline::FrameValues* frame = nullptr) const;
    void release();
};
