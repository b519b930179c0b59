// Every parameter the shaders know: GLSL name, value type and uniform location (−1 for a
// parameter whose value is baked into the shader sources as a constant). The timeline source
// must describe exactly these, so the data and the shaders cannot disagree.
#pragma once

#include "timeline/timeline.h"

#include <cstdint>
#include <string_view>

namespace timeline_source {

struct CatalogueEntry {
    const char* name;             // GLSL name
    timeline::ValueType type;
    int32_t location;             // uniform location, −1 when baked
};

extern const CatalogueEntry Catalogue[];
extern const int32_t CatalogueSize;

const CatalogueEntry* findInCatalogue(std::string_view name);

}  // namespace timeline_source
