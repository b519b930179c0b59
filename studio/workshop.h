// Hot reload of the show's programs, sky and timeline from a source tree. A reload reads the timeline
// source with the same parser and checks as the build, composes every scene and post program as
// the build does (recipes.h), compiles those whose text changed and swaps each into its pass only
// once it has linked; the timeline is swapped once it has parsed. Whatever fails leaves the last
// good version in place and is described, file:line first, in `error` until a good save clears it.
#pragma once

#include "render/shader_pass.h"
#include "render/show.h"
#include "studio/recipes.h"
#include "timeline/source.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace studio {

struct LiveProgram {
    bool sky;                      // the probes' sky (compiled in skyPass), else a pass of the show
    const ProgramRecipe* recipe;
    std::string name;              // its own text relative to the tree, for messages
    // The composed text the pass runs; held apart so that it stays where the show points to.
    std::unique_ptr<const std::string> source;
    std::string failedSource;      // the last composed text that did not compile, and why
    std::string failure;
};

struct ReloadResult {
    int32_t programsSwapped = 0;  // the sky included
    bool timelineSwapped = false;
    bool skySwapped = false;      // the probes now hold a new sky: their maps must be drawn again
    bool ok = true;  // nothing failed
};

struct Workshop {
    std::string root;          // the watched source tree
    std::string timelinePath;  // its timeline source
    timeline_source::TimelineSource timeline;
    bool hasTimeline = false;  // a good timeline source has been read
    std::string goodTimelineText;  // its text, as last read
    timeline_source::FlatTimeline flat;
    timeline::Timeline view{};
    std::vector<LiveProgram> programs;
    // The sky as last compiled: the probes draw their lighting maps from its text, and compiling
    // it here first keeps a broken sky from ever reaching them.
    ShaderPass skyPass{nullptr, 0, nullptr, ""};
    std::string error;  // what failed at the last reload; empty when everything is current
    const std::string* editedTimeline = nullptr;  // unsaved edits of the timeline, read instead of its file

    Show* show = nullptr;  // whose passes, sky and timeline are swapped

    // Takes the tree and the show's passes as built (before or after loading); makes no GL call.
    void begin(const std::string& sourceRoot, Show& show);
    // Re-reads the tree and swaps in what changed and works; needs the GL context.
    ReloadResult reload();
    // Composes one program from the tree with `source`'s parameters; false with `why`.
    bool compose(const LiveProgram& program, const timeline_source::TimelineSource& source, std::string& text,
                 std::string& why);
    // Compiles `text` for the program's pass (or the sky) and, once it has linked, swaps it in;
    // false with `diagnostic`, the last good one kept.
    bool swapIn(const LiveProgram& program, const std::string& text, std::string& diagnostic);
    // Hands the passes and probes their built texts back and the show its built timeline.
    void end();

    std::map<std::string, std::string> fileCache;  // per reload: path → text
    bool readTreeFile(const std::string& relative, std::string& text, std::string& why);
};

// The watched folders of a tree: shaders/ and the timeline's folder.
std::vector<std::string> watchedFolders(const Workshop& workshop);

}  // namespace studio
