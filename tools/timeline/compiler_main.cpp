// timeline-compiler: turns the hand-edited timeline source into what the build needs.
#include "tools/read_file.h"
#include "tools/timeline/emit.h"
#include "tools/timeline/source.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    "usage: timeline-compiler block <timeline source> <output .glsl> <glsl file>...\n"
    "       timeline-compiler data <timeline source> <output .cpp>\n"
    "\n"
    "block  writes the parameter block of a shader: one declaration per timeline parameter whose\n"
    "       name occurs in the GLSL files (animated ones as located uniforms, the others as\n"
    "       constants with their values). A parameter a file declares itself is left out; an\n"
    "       animated one must then be declared as a uniform at the timeline's location.\n"
    "data   writes the nine timeline arrays as constant C++ data (timeline::show).\n"
    "\n"
    "example: timeline-compiler block content/timeline/show.timeline build/camera_params.glsl \\\n"
    "             shaders/units/camera.glsl tests/glsl/minimal_scene.frag\n";

// Writes only when the content changes, so unchanged outputs do not trigger rebuilds.
bool writeFile(const std::string& path, const std::string& text) {
    std::string old, reason;
    if (readWholeFile(path, old, reason) && old == text) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    bool block = argc >= 4 && std::strcmp(argv[1], "block") == 0;
    bool data = argc == 4 && std::strcmp(argv[1], "data") == 0;
    if (!block && !data) {
        std::fputs(Usage, stderr);
        return 2;
    }
    timeline_source::TimelineSource source;
    timeline_source::SourceError error;
    if (!timeline_source::loadTimeline(argv[2], source, error)) {
        std::fprintf(stderr, "timeline-compiler: %s\n", error.text().c_str());
        return 1;
    }
    std::string output;
    if (block) {
        std::vector<timeline_source::GlslFile> files;
        for (int i = 4; i < argc; ++i) {
            timeline_source::GlslFile file{argv[i], ""};
            std::string reason;
            if (!readWholeFile(argv[i], file.text, reason)) {
                std::fprintf(stderr, "timeline-compiler: cannot read the GLSL file '%s' (%s); check the path\n", argv[i],
                             reason.c_str());
                return 1;
            }
            files.push_back(std::move(file));
        }
        std::string message;
        if (!timeline_source::parameterBlock(source, files, output, message)) {
            std::fprintf(stderr, "timeline-compiler: %s\n", message.c_str());
            return 1;
        }
    } else {
        output = timeline_source::dataSource(timeline_source::flatten(source), argv[2]);
    }
    if (!writeFile(argv[3], output)) {
        std::fprintf(stderr, "timeline-compiler: cannot write '%s'; check that its folder exists\n", argv[3]);
        return 1;
    }
    return 0;
}
