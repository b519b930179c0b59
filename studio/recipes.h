// How the show's scene and post programs are put together, as the build does it: which unit set
// each carries and its own text. The scene programs and the sky come from the shader build's
// records, the post passes from the pipeline table, whose rows the studio assembles with the
// build's own function (shaders/post_pass_text.h). Written at configure time
// (studio/CMakeLists.txt).
#pragma once

#include "embedded/demo_post_shaders.h"  // EmbeddedFile

#include <cstdint>

namespace studio {

struct ProgramRecipe {
    const EmbeddedFile* embedded;  // the program as built into the engine
    const char* symbol;            // pass name
    const char* unitSet;           // the shared units it carries (cmake/Shaders.cmake)
    const char* text;              // its own text relative to the source tree; null for a post pass
};

extern const ProgramRecipe ProgramRecipes[];
extern const int32_t ProgramRecipeCount;

extern const char* const BuiltSourceRoot;      // the source tree the build read
extern const char* const BuiltTimelineSource;  // the timeline source the build compiled

}  // namespace studio
