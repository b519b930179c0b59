// How the show's scene and post programs are put together, as the shader build records it:
// which shared units each carries and its own text, and how the post passes that share one text
// are assembled from pieces and #define lines. Written at configure time (studio/CMakeLists.txt),
// so the studio composes a program exactly as the build does.
#pragma once

#include "embedded/demo_post_shaders.h"  // EmbeddedFile

#include <cstdint>

namespace studio {

struct ProgramRecipe {
    const EmbeddedFile* embedded;  // the program as built into the engine
    const char* symbol;            // pass name
    const char* units;             // shared units in order, comma-separated (shaders/units/<name>.glsl)
    const char* text;              // its own text: relative to the source tree, or an assembled text below
};

struct AssembledTextRecipe {
    const char* output;   // the assembled text, in the build tree
    const char* pieces;   // '|'-separated, relative to the source tree
    const char* defines;  // '|'-separated NAME=value
};

extern const ProgramRecipe ProgramRecipes[];
extern const int32_t ProgramRecipeCount;
extern const AssembledTextRecipe AssembledTexts[];
extern const int32_t AssembledTextCount;

extern const char* const BuiltSourceRoot;      // the source tree the build read
extern const char* const BuiltTimelineSource;  // the timeline source the build compiled

}  // namespace studio
