// Joins the pieces of a GLSL program into one source: "#version 430" first, the names of the
// fixed texture units (shaders/pipeline_table.h) as #define lines, then each piece
// opened by a #line directive that gives it its source-string number and numbers its lines from
// number * LineBase + 1 (shaders/units.h), so compiler messages name the piece and line.
// Shared by the build-time tool and the GLSL tests, which compose small programs at run time.
#pragma once

#include "shaders/pipeline_table.h"
#include "shaders/units.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SourcePiece {
    int32_t sourceString;   // number the driver prints for lines of this piece
    std::string_view text;  // GLSL text; a missing final newline is added
};

// The fixed texture units of the pipeline table as GLSL macros, so that programs bind their
// samplers by the units' names.
inline std::string fixedTextureUnitDefines() {
    std::string out;
#define DEMO_FIXED_TEXTURE_UNIT_DEFINE(name, unit) out += "#define " #name " " + std::to_string(unit) + "\n";
    DEMO_FIXED_TEXTURE_UNITS(DEMO_FIXED_TEXTURE_UNIT_DEFINE)
#undef DEMO_FIXED_TEXTURE_UNIT_DEFINE
    return out;
}

inline std::string composeShaderSource(const std::vector<SourcePiece>& pieces) {
    std::string out = "#version 430\n" + fixedTextureUnitDefines();
    for (const SourcePiece& piece : pieces) {
        const int64_t firstLine = int64_t{piece.sourceString} * shader_units::LineBase + 1;
        out += "#line " + std::to_string(firstLine) + " " + std::to_string(piece.sourceString) + "\n";
        out += piece.text;
        if (!piece.text.empty() && piece.text.back() != '\n') out += '\n';
    }
    return out;
}
