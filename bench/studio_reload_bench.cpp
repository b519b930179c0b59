// Time from saving a file to the new picture in the studio, at 640 × 360 on the headless
// backend: a post pass, a scene and the timeline, each saved into a temporary copy of the tree.
// The time runs from the write to the end of the first frame that shows the result. And a key's
// value stepped in the track view, from the key press to the end of the frame that shows it.
#include "gl/gl.h"
#include "gl/entry_points.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "studio/recipes.h"
#include "studio/studio.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Rig {
    fs::path tree;
    studio::Studio studio;
    bool ready = false;

    Rig() {
        tree = fs::temp_directory_path() / "studio_reload_bench";
        fs::remove_all(tree);
        fs::create_directories(tree / "content");
        fs::copy(fs::path(studio::BuiltSourceRoot) / "shaders", tree / "shaders", fs::copy_options::recursive);
        fs::copy(fs::path(studio::BuiltSourceRoot) / "content" / "timeline", tree / "content" / "timeline",
                 fs::copy_options::recursive);
        std::string error;
        std::string missing;
        if (!platform::open(640, 360, false, error) || !gl::loadEntryPoints(&platform::getProcAddress, missing)) return;
        studio.options.width = 640;
        studio.options.height = 360;
        studio.options.sourceRoot = tree.string();
        studio.options.start = 40000;
        studio.ibl.radianceSize = studio.ibl.specularSize = 64;
        studio.ibl.irradianceSize = 16;
        studio.ibl.irradianceSamples = studio.ibl.prefilterSamples = 64;
        studio.music.frameCount = 4656960;
        studio.music.pcm = static_cast<int16_t*>(std::calloc(static_cast<size_t>(studio.music.frameCount) * 2, 2));
        ready = studio.load(error);
        if (ready) studio.togglePause();
    }
    ~Rig() {
        if (ready) studio.unload();
        platform::close();
        fs::remove_all(tree);
    }
};

Rig& rig() {
    static Rig r;
    return r;
}

// Appends a comment that differs every time, so the program (or the timeline) really changes.
void saveAndShow(benchmark::State& state, const std::string& relative, const char* comment) {
    Rig& r = rig();
    if (!r.ready) {
        state.SkipWithError("the studio did not load");
        return;
    }
    const fs::path file = r.tree / relative;
    int32_t edit = 0;
    r.studio.frame();  // settles whatever is pending
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::ofstream(file, std::ios::app) << "\n" << comment << " edit " << ++edit << "\n";
        r.studio.lastReloadMilliseconds = -1;
        for (int32_t frames = 0; r.studio.lastReloadMilliseconds < 0 && frames < 100; ++frames) r.studio.frame();
        if (!r.studio.workshop.error.empty()) state.SkipWithError(r.studio.workshop.error.c_str());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_SaveToPicture_PostPass(benchmark::State& state) {
    saveAndShow(state, "shaders/post/lens_grade.frag", "//");
}
void BM_SaveToPicture_Scene(benchmark::State& state) { saveAndShow(state, "shaders/scenes/figure.frag", "//"); }
void BM_SaveToPicture_Timeline(benchmark::State& state) { saveAndShow(state, "content/timeline/show.timeline", "#"); }

void BM_TrackEditToPicture(benchmark::State& state) {
    Rig& r = rig();
    if (!r.ready) {
        state.SkipWithError("the studio did not load");
        return;
    }
    r.studio.options.tracks = {"camera_exposure_qx_float"};
    if (!r.studio.tracksShown) platform::headless::pressKey({platform::Key::Character, false, false, 't'});
    r.studio.frame();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        platform::headless::pressKey({platform::Key::Up, false, true});
        r.studio.frame();
        if (r.studio.tracks.noteIsError) state.SkipWithError(r.studio.tracks.note.c_str());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

BENCHMARK(BM_SaveToPicture_PostPass)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToPicture_Scene)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToPicture_Timeline)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackEditToPicture)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
