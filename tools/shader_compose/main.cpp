// shader_compose: builds one GLSL program source from its parameter block, the shared units it
// carries and its own text, with #line directives at the seams (see compose.h).
#include "shaders/units.h"
#include "shaders/compose.h"
#include "files/new_file.h"
#include "files/standard_output.h"
#include "files/read_file.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr size_t MaxSourceBytes = size_t{16} << 20;  // far above any GLSL text

const char* const Usage =
    "usage: shader_compose <output> <parameter block | -> <unit.glsl>... <program text>\n"
    "\n"
    "Writes <output>: \"#version 430\", the parameter block (none for '-'), the units in the order\n"
    "given, then the program text, each piece opened by a #line directive whose source-string\n"
    "number names it (the unit table in cmake/Shaders.cmake). Units are files named after it.\n"
    "\n"
    "examples:\n"
    "  shader_compose out/scene.frag out/scene.params.glsl shaders/units/scene_outputs.glsl \\\n"
    "      shaders/units/common.glsl tests/glsl/minimal_scene.frag\n"
    "  shader_compose out/title.frag - shaders/units/scene_outputs.glsl tests/glsl/title_card.frag\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        return files::printToStandardOutput("shader_compose", Usage) ? 0 : 1;
    }
    // Three arguments are the least: output, parameter block or "-", and program text. With argc 4
    // the unit loop below runs zero times.
    if (argc < 4) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const std::string output = argv[1];
    const std::string parameters = argv[2];

    // Texts live here so the pieces can point into them.
    std::vector<std::string> texts(static_cast<size_t>(argc));
    // `texts` gets its full size up front and never grows, so the strings the pieces refer to stay
    // where they are. Slot i belongs to argv[i]; slots of arguments that are not inputs stay
    // empty.
    std::vector<SourcePiece> pieces;
    // Fills the slot of the same index and prints the reason itself when that fails, so callers
    // only have to return 1.
    auto load = [&](int index) {
        std::string reason;
        if (files::readFile(argv[index], MaxSourceBytes, texts[static_cast<size_t>(index)], reason) ==
            files::ReadOutcome::Read) {
            return true;
        }
        std::fprintf(stderr, "shader_compose: cannot read '%s' (%s); check the path in the shader list.\n", argv[index],
                     reason.c_str());
        return false;
    };

    if (parameters != "-") {
        if (!load(2)) return 1;
        pieces.push_back({shader_units::ParameterBlockString, texts[2]});
    }
    // The last argument is the program text, not a unit: with argc 6, arguments 3 and 4 are units
    // and 5 is the program.
    for (int i = 3; i < argc - 1; ++i) {
        // The table is searched by file name without folder and extension, so
        // shaders/units/common.glsl is looked up as "common". This happens before the file is
        // read, so an unknown unit is reported even if its path is wrong too.
        const std::string stem = std::filesystem::path(argv[i]).stem().string();
        const shader_units::Unit* unit = shader_units::find(stem);
        if (!unit) {
            std::fprintf(stderr,
                         "shader_compose: '%s' is not a shared unit; add '%s' to "
                         "DEMO_SHADER_UNITS in cmake/Shaders.cmake first.\n",
                         argv[i], stem.c_str());
            return 1;
        }
        if (!load(i)) return 1;
        pieces.push_back({unit->sourceString, texts[static_cast<size_t>(i)]});
    }
    // The program goes last because GLSL needs a declaration before its use, and the program
    // builds on what the parameter block and units declare.
    if (!load(argc - 1)) return 1;
    pieces.push_back({shader_units::ProgramString, texts[static_cast<size_t>(argc - 1)]});

    const std::string source = composeShaderSource(pieces);
    std::string reason;
    // Reached only after every input was read, so a failed input leaves the previous output
    // untouched.
    if (!files::replaceFile(output, source, reason)) {
        std::fprintf(stderr, "shader_compose: cannot write '%s': %s.\n", output.c_str(), reason.c_str());
        return 1;
    }
    return 0;
}
