// show_stills: the show's scene at chosen beats, for looking at the animation before the whole
// frame pipeline runs: evaluates every track of the built-in timeline at the time, picks the
// scene from the scene schedule and draws it with those values (stand-in lighting maps and
// pictures, no post chain), tone-mapped x / (1 + x). Optionally joins the stills into a sheet.
#include "embedded/demo_scene_shaders.h"
#include "host/graphics.h"
#include "host/scene_schedule.h"
#include "platform/platform.h"
#include "render/shader_pass.h"
#include "tests/picture_file.h"
#include "tests/scene_drawing.h"
#include "tests/scene_stand_ins.h"
#include "timeline/evaluate.h"
#include "timeline/show.h"
#include "tools/timeline/source.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    "usage: show_stills <folder> <width> <height> [--sheet <columns>] <time>...\n"
    "\n"
    "Draws the show's scene at each time (MilliBeats, or beats as 70b) with every animated\n"
    "parameter at its timeline value, and writes <folder>/show_<MilliBeats>.png; with --sheet,\n"
    "also <folder>/sheet.png, the stills in rows of <columns>.\n"
    "\n"
    "example: show_stills /tmp/stills 320 180 --sheet 3 10b 40b 66b 70b 100b 140b 180b 200b 212b\n";

struct Recorder final : timeline::UniformSink {
    std::vector<float> value;
    void send(int32_t, int32_t count, const float* components) override { value.assign(components, components + count); }
};

Settings showSettings(int32_t t) {
    Settings settings;
    for (int32_t track = 0; track < timeline::show.trackCount; ++track) {
        if (timeline::show.tracks[track].location < 0) continue;
        Recorder recorder;
        timeline::evaluateTrack(timeline::show, track, t, recorder);
        Setting setting{timeline::showTrackNames[track], {}};
        for (size_t i = 0; i < recorder.value.size() && i < 4; ++i) setting.value[i] = recorder.value[i];
        settings.push_back(setting);
    }
    return settings;
}

int32_t sceneAt(int32_t t) {
    for (const SceneCue& cue : SceneSchedule) {
        if (t <= cue.end) return cue.scene;
    }
    return SceneSchedule[SceneCueCount - 1].scene;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs(Usage, argc == 2 ? stdout : stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const int32_t width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    if (width <= 0 || height <= 0) {
        std::fputs("show_stills: width and height must be positive numbers of pixels.\n", stderr);
        return 2;
    }
    int first = 4;
    int32_t columns = 0;
    if (std::string(argv[4]) == "--sheet" && argc >= 7) {
        columns = std::atoi(argv[5]);
        first = 6;
    }
    std::vector<int32_t> times;
    for (int i = first; i < argc; ++i) {
        int32_t t = 0;
        if (!timeline_source::parseTime(argv[i], t)) {
            std::fprintf(stderr, "show_stills: '%s' is not a time; give MilliBeats (4000) or beats (4b).\n", argv[i]);
            return 2;
        }
        times.push_back(t);
    }
    std::string error;
    if (!openGraphics(64, 64, false, error)) {
        std::fprintf(stderr, "show_stills: %s\n", error.c_str());
        return 1;
    }
    ShaderPass passes[3] = {
        {scene_shaders::figure.text(), 0, nullptr, scene_shaders::figure.name},
        {scene_shaders::title_card.text(), 0, nullptr, scene_shaders::title_card.name},
        {scene_shaders::lattice.text(), 0, nullptr, scene_shaders::lattice.name},
    };
    for (ShaderPass& pass : passes)
        if (!pass.compile(error)) {
            std::fprintf(stderr, "show_stills: %s\n", error.c_str());
            return 1;
        }
    SceneTextures textures;
    textures.create(bannerPicture(), wordsPicture(), titleCardPicture());
    SceneTarget target(width, height);
    target.create();

    int status = 0;
    std::vector<std::vector<uint8_t>> stills;
    for (int32_t t : times) {
        const Settings settings = showSettings(t);
        drawScene(passes[sceneAt(t)], target, settings);
        stills.push_back(toneMapped(target.readColor(), width, height));
        const std::string path = folder + "/show_" + std::to_string(t) + ".png";
        if (!writePng(path, width, height, 3, stills.back().data(), error)) {
            std::fprintf(stderr, "show_stills: %s\n", error.c_str());
            status = 1;
        } else {
            std::printf("%s\n", path.c_str());
        }
    }
    if (columns > 0) {
        const int32_t rows = (static_cast<int32_t>(stills.size()) + columns - 1) / columns;
        const int32_t gap = 4, sheetWidth = columns * width + (columns - 1) * gap, sheetHeight = rows * height + (rows - 1) * gap;
        std::vector<uint8_t> sheet(static_cast<size_t>(sheetWidth * sheetHeight * 3), 40);
        for (size_t i = 0; i < stills.size(); ++i) {
            const int32_t x0 = static_cast<int32_t>(i) % columns * (width + gap), y0 = static_cast<int32_t>(i) / columns * (height + gap);
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width * 3; ++x)
                    sheet[static_cast<size_t>(((y0 + y) * sheetWidth + x0) * 3 + x)] = stills[i][static_cast<size_t>(y * width * 3 + x)];
        }
        const std::string path = folder + "/sheet.png";
        if (!writePng(path, sheetWidth, sheetHeight, 3, sheet.data(), error)) {
            std::fprintf(stderr, "show_stills: %s\n", error.c_str());
            status = 1;
        } else {
            std::printf("%s\n", path.c_str());
        }
    }
    target.release();
    textures.release();
    for (ShaderPass& pass : passes) pass.release();
    platform::close();
    return status;
}
