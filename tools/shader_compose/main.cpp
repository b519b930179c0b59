// shader_compose: builds one GLSL program source from its parameter block, the shared units it
// carries and its own text, with #line directives at the seams (see compose.h).
#include "shaders/units.h"
#include "shaders/compose.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    "usage: shader_compose <output> <parameter block | -> <unit.glsl>... <program text>\n"
    "\n"
    "Writes <output>: \"#version 430\", the parameter block (none for '-'), the units in the order\n"
    "given, then the program text, each piece opened by a #line directive whose source-string\n"
    "number names it (shaders/units.h). Units are files named after their table entry.\n"
    "\n"
    "examples:\n"
    "  shader_compose out/figure.frag out/figure.params.glsl shaders/units/scene_outputs.glsl \\\n"
    "      shaders/units/common.glsl shaders/scenes/figure.frag\n"
    "  shader_compose out/title.frag - shaders/units/scene_outputs.glsl shaders/scenes/title.frag\n";

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (argc < 4) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const std::string output = argv[1];
    const std::string parameters = argv[2];

    // Texts live here so the pieces can point into them.
    std::vector<std::string> texts(static_cast<size_t>(argc));
    std::vector<SourcePiece> pieces;
    auto load = [&](int index) {
        if (readFile(argv[index], texts[static_cast<size_t>(index)])) return true;
        std::fprintf(stderr, "shader_compose: cannot read '%s'; check the path in the shader list.\n", argv[index]);
        return false;
    };

    if (parameters != "-") {
        if (!load(2)) return 1;
        pieces.push_back({shader_units::ParameterBlockString, texts[2]});
    }
    for (int i = 3; i < argc - 1; ++i) {
        const std::string stem = std::filesystem::path(argv[i]).stem().string();
        const shader_units::Unit* unit = shader_units::find(stem);
        if (!unit) {
            std::fprintf(stderr,
                         "shader_compose: '%s' is not a shared unit; add '%s' to the table in "
                         "shaders/units.h first.\n",
                         argv[i], stem.c_str());
            return 1;
        }
        if (!load(i)) return 1;
        pieces.push_back({unit->sourceString, texts[static_cast<size_t>(i)]});
    }
    if (!load(argc - 1)) return 1;
    pieces.push_back({shader_units::ProgramString, texts[static_cast<size_t>(argc - 1)]});

    const std::string source = composeShaderSource(pieces);
    std::ofstream out(output, std::ios::binary);
    out << source;
    out.close();
    if (!out) {
        std::fprintf(stderr, "shader_compose: cannot write '%s'; check that its folder exists.\n", output.c_str());
        return 1;
    }
    return 0;
}
