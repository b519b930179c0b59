// timeline-compiler: turns the hand-edited timeline source into what the build needs.
#include "files/new_file.h"
#include "files/standard_output.h"
#include "files/read_file.h"
#include "timeline/parameter_block.h"
#include "timeline/source.h"
#include "tools/timeline/data_source.h"

#include <cstdio>
#include <cstring>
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

constexpr size_t MaxGlslBytes = size_t{16} << 20;  // far above any shader text

// Writes only when the content changes, so unchanged outputs do not trigger rebuilds; a write that
// fails leaves the old output whole.
bool writeFile(const std::string& path, const std::string& text, std::string& reason) {
    std::string old;
    // The new text's size is limit enough: a longer old file cannot be equal to it. Any outcome
    // but a full read, such as an output that does not exist yet, leads on to the write.
    if (files::readFile(path, text.size(), old, reason) == files::ReadOutcome::Read && old == text) return true;
    return files::replaceFile(path, text, reason);
}

}  // namespace

int main(int argc, char** argv) {
    // Help is tested before the mode and ignores further arguments. Exit codes: 0 for success, 1
    // for a failed step, 2 for a wrong command line.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        return files::printToStandardOutput("timeline-compiler", Usage) ? 0 : 1;
    }
    // With argc exactly 4 the block mode has no GLSL files and goes on with an empty list; data
    // takes no further arguments, so there argc must match exactly.
    bool block = argc >= 4 && std::strcmp(argv[1], "block") == 0;
    bool data = argc == 4 && std::strcmp(argv[1], "data") == 0;
    if (!block && !data) {
        std::fputs(Usage, stderr);
        return 2;
    }
    timeline_source::TimelineSource source;
    timeline_source::SourceError error;
    // Both modes start from the same loaded source, so a mistake in the timeline stops either of
    // them before any output is made.
    if (!timeline_source::loadTimeline(argv[2], source, error)) {
        std::fprintf(stderr, "timeline-compiler: %s\n", error.text().c_str());
        return 1;
    }
    std::string output;
    if (block) {
        // All GLSL files are read before the block is made, since a parameter belongs in it when
        // its name occurs in them, and a declaration in one of them can leave it out. One
        // unreadable file therefore ends the run.
        std::vector<timeline_source::GlslFile> files;
        for (int i = 4; i < argc; ++i) {
            timeline_source::GlslFile file{argv[i], ""};
            std::string reason;
            if (files::readFile(argv[i], MaxGlslBytes, file.text, reason) != files::ReadOutcome::Read) {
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
    std::string reason;
    // Both modes meet here with the whole text in memory. Every earlier failure has already
    // returned, so the old output and its time stamp survive it.
    if (!writeFile(argv[3], output, reason)) {
        std::fprintf(stderr, "timeline-compiler: cannot write '%s': %s; it is left as it was\n", argv[3],
                     reason.c_str());
        return 1;
    }
    return 0;
}
