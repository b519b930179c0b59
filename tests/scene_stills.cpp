// scene_stills: draws every representative view of the scene programs headless and writes each as
// a tone-mapped PNG, for looking at the scenes without the frame pipeline and the show's data.
#include "host/graphics.h"
#include "platform/platform.h"
#include "render/show_parts.h"
#include "render/shader_pass.h"
#include "support/picture_file.h"
#include "support/scene_stand_ins.h"
#include "support/scene_views.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    "usage: scene_stills <folder> [<width> <height>] [<view name> | <parameter>=<v>[,<v>...]]...\n"
    "\n"
    "Draws the representative views of the three scenes (tests/scene_test_support.cpp) with\n"
    "stand-in lighting maps and pictures, and writes <folder>/<view>.png (x / (1 + x), sRGB).\n"
    "A parameter setting overrides the views' value of that parameter.\n"
    "\n"
    "examples:\n"
    "  scene_stills /tmp/views 640 360\n"
    "  scene_stills /tmp/stills 320 180 figure_solo lattice_words\n"
    "  scene_stills /tmp/stills 320 180 lattice_inside camera_position=0.8,0,1.5 camera_rotation=0,0,0,1\n";

}  // namespace

// Exit status 2 means wrong arguments, 1 a failure in setting up or in writing a picture, and 0
// success or a request for help.
int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        std::fputs(Usage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string folder = argv[1];
    int32_t width = 640, height = 360;
    int first = 2;
    if (argc >= 4) {
        // atoi gives 0 for text that does not start with a number, so the check below turns that
        // away along with zero and negative sizes.
        width = std::atoi(argv[2]);
        height = std::atoi(argv[3]);
        first = 4;
        if (width <= 0 || height <= 0) {
            std::fputs("scene_stills: width and height must be positive numbers of pixels.\n", stderr);
            return 2;
        }
    }
    std::string error;
    // The 64 × 64 here does not limit the pictures, which are drawn into a float target of the
    // requested size. The context has to exist before the passes compile.
    if (!openGraphics(64, 64, false, error)) {
        std::fprintf(stderr, "scene_stills: %s\n", error.c_str());
        return 1;
    }

    // The show is never loaded; it only supplies the descriptions of its scene passes. The copies
    // are what gets compiled, so they are also what must be released at the end.
    Show show;
    std::array<ShaderPass, SceneCount> passes = showState(show).scenePasses;  // copies of the show's own, by scene number
    for (ShaderPass& pass : passes)
        if (!pass.compile(error)) {
            std::fprintf(stderr, "scene_stills: %s\n", error.c_str());
            return 1;
        }
    SceneTextures textures;
    textures.create(bannerPicture(), wordsPicture(), titleCardPicture());
    // The reference pictures sample the stand-in cube faces each on its own.
    glDisable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    FloatTarget target(width, height, FloatTarget::ColourAndDepth);
    target.create();

    std::vector<std::string> names;
    std::vector<std::string> overrideNames;
    Settings overrides;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        // The first equals sign decides: an argument without one is a view name, any other is a
        // parameter setting.
        const size_t equals = arg.find('=');
        if (equals == std::string::npos) {
            names.push_back(arg);
            continue;
        }
        overrideNames.push_back(arg.substr(0, equals));
        // Up to four numbers are read and the rest stay 0, so 0.8,0,1.5 gives 0.8, 0, 1.5, 0.
        // Reading stops where no number starts or no comma follows; anything after the fourth
        // number is ignored.
        std::array<float, 4> value = {};
        const char* p = argv[i] + equals + 1;
        for (float& v : value) {
            char* end = nullptr;
            v = std::strtof(p, &end);
            if (end == p || *end != ',') break;
            p = end + 1;
        }
        overrides.push_back({{}, value});
    }
    // Names are filled in once overrideNames has its final size, because a growing vector moves
    // its strings and a name that merely refers to one would be left behind. Keep overrideNames
    // unchanged until the drawing is done.
    for (size_t i = 0; i < overrides.size(); ++i) overrides[i].name = overrideNames[i];

    int status = 0;
    for (const SceneView& view : representativeViews()) {
        // With no names given, every view is drawn.
        bool wanted = names.empty();
        for (const std::string& name : names) wanted = wanted || view.name == name;
        if (!wanted) continue;
        Settings settings = view.settings;
        // Overrides go behind the view's own values; for them to win, the later of two entries
        // with the same name must count.
        settings.insert(settings.end(), overrides.begin(), overrides.end());
        // Overrides go to every chosen view, whatever its scene, so a parameter unknown to one
        // program is only reported: the view is still written and the status stays as it was.
        for (const std::string& name : drawScene(passes[indexOf(view.scene)], target, settings))
            std::fprintf(stderr, "scene_stills: view %s: the program has no parameter '%s'.\n", view.name, name.c_str());
        const std::string path = folder + "/" + view.name + ".png";
        // One target serves all views, so each is read back before the next is drawn. The
        // temporary pixels behind data() live until writePng returns. A failed write sets the
        // status, but the remaining views still get their turn.
        if (!writePng(path, width, height, 3, toneMapped(target.read(), width, height).data(), error)) {
            std::fprintf(stderr, "scene_stills: %s\n", error.c_str());
            status = 1;
        } else {
            std::printf("%s\n", path.c_str());
        }
    }
    // GL objects go first, while the context is still open.
    target.release();
    textures.release();
    for (ShaderPass& pass : passes) pass.release();
    platform::close();
    return status;
}
