// program_texts: writes every program text the GL driver receives into a folder, one file each:
// the vertex stage, the loading bar, the lighting filters and sky, and every scene and post pass
// with each of its copies with fixed switches as a load makes them. For the reference compiler
// (tests/reference_compiler_test.sh), which reads GLSL strictly by the language rules.
#include "embedded/demo_ibl_shaders.h"
#include "embedded/demo_shaders.h"
#include "host/graphics.h"
#include "platform/platform.h"
#include "render/show_parts.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

int written = 0;

// The file name: the source's base name (without folders and extension), then the copy's key.
bool writeText(const std::string& folder, const std::string& sourceName, const std::string& suffix, const char* stage,
               const char* text) {
    std::string base = sourceName.substr(sourceName.find_last_of('/') + 1);
    base = base.substr(0, base.find('.'));
    const std::string path = folder + "/" + base + suffix + "." + stage;
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) {
        std::fprintf(stderr, "program_texts: cannot write %s\n", path.c_str());
        return false;
    }
    ++written;
    return true;
}

bool writePass(const std::string& folder, const ShaderPass& pass, const PassVariants* variants) {
    if (!writeText(folder, pass.name, "", "frag", pass.source)) return false;
    if (variants == nullptr) return true;
    for (const PassVariant& v : variants->variants)
        if (!writeText(folder, pass.name, "-switches-" + std::to_string(v.key), "frag", v.text.c_str())) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: program_texts <folder>\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    std::string error, warning;
    if (!openGraphics(64, 64, false, error)) {
        std::fprintf(stderr, "program_texts: %s\n", error.c_str());
        return 1;
    }
    int status = 0;
    {
        // The copies are made as the passes compile; the small lighting maps keep the load quick.
        Show show;
        if (!show.load({256, 144, quickIblSettings(), platform::screenFramebuffer()}, "", warning, error)) {
            std::fprintf(stderr, "program_texts: %s\n", error.c_str());
            platform::close();
            return 1;
        }
        bool ok = writeText(folder, shaders::fullscreen_triangle_vert.name, "", "vert", shaders::fullscreen_triangle_vert.text()) &&
                  writeText(folder, shaders::loading_bar_frag.name, "", "frag", shaders::loading_bar_frag.text());
        for (const EmbeddedFile* f : {&ibl_shaders::sky, &ibl_shaders::irradiance, &ibl_shaders::prefilter, &ibl_shaders::brdf})
            ok = ok && writeText(folder, f->name, "-ibl", "frag", f->text());
        for (size_t i = 0; i < showState(show).scenePasses.size(); ++i) ok = ok && writePass(folder, showState(show).scenePasses[i], &showState(show).sceneVariants[i]);
        for (size_t i = 0; i < showState(show).postPasses.size(); ++i) ok = ok && writePass(folder, showState(show).postPasses[i], &showState(show).postVariants[i]);
        if (!ok) status = 1;
        show.release();
    }
    platform::close();
    std::printf("%d programs written to %s\n", written, folder.c_str());
    return status;
}
