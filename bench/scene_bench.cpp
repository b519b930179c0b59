// Time of each scene program at 1280 × 720, one frame per representative view, and the sphere
// tracer's steps per pixel in that frame, on average and at worst. The steps come from a copy of
// the program whose march loop counts and whose colour output is the count. On llvmpipe a frame
// takes seconds, so each view is drawn once. The time is the wall time from one glFinish to the
// next: llvmpipe's GL_TIME_ELAPSED query spans only the last tile each thread drew, so it
// reports a few milliseconds for a frame of a second (the first frame of a context aside).
//
// --baseline=<folder> compares with other texts of the programs, composed as the build writes
// them (figure.frag, title_card.frag, lattice.frag from build/shaders/scenes/composed/shaders/
// scenes/ of another checkout): each view then draws both programs alternately --pairs=<n> times
// (default 3), on a shared machine the only fair comparison, and reports the faster frame of
// each, their ratio, both step counts, how many pixels of the tone-mapped 8-bit pictures differ
// and by how many levels at most, and the time each program took to build (compile, link and
// the driver's code at the first draw; with MESA_SHADER_CACHE_DISABLE=true, else a program built
// before comes from Mesa's cache).
//
// The programs of a view, the baseline's too, are drawn as the show draws them: with their
// switches (render/pass_variants.h) fixed at the view's values. --unfixed draws both with every
// switch a uniform.
#include "embedded/demo_scene_shaders.h"
#include "host/graphics.h"
#include "platform/platform.h"
#include "render/show_size.h"
#include "render/pass_variants.h"
#include "render/shader_pass.h"
#include "support/picture_file.h"
#include "support/scene_stand_ins.h"
#include "support/scene_views.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr int32_t Width = ShowWidth, Height = ShowHeight;

SceneTextures textures;

const EmbeddedFile* const Sources[3] = {&scene_shaders::figure, &scene_shaders::title_card, &scene_shaders::lattice};
const char* const FileNames[3] = {"figure.frag", "title_card.frag", "lattice.frag"};
std::string baselineSources[3];  // empty without --baseline
int32_t pairs = 3;
bool unfixed = false;  // draw the programs with their switches as uniforms

// The program with a step counter in the march, writing the count as its colour; empty when the
// source has no march (the title card) or its text no longer has the expected lines. The count
// goes where the tracer takes a step: its step function, or in older texts its loop.
std::string stepCountingSource(const std::string& source) {
    const std::string stepFunction = "bool sdfMarchStep(inout MarchState m, float signedRadius, float pixelRadius, float t_max) {\n";
    const std::string loop = "        float signedRadius = functionSign * fMain(o + d * t, false);\n";
    const std::string declarations = "float fMain(";
    const std::string exposure = "    out_color = min(out_color * exp2(camera_exposure_qx_float), HalfFloatMax);";
    size_t step = source.find(stepFunction);
    size_t stepEnd = step + stepFunction.size();
    if (step == std::string::npos) {
        step = source.find(loop);
        stepEnd = step;
    }
    const size_t a = source.find(declarations), c = source.find(exposure);
    if (a == std::string::npos || step == std::string::npos || c == std::string::npos || a > step) return {};
    std::string out = source;
    out.replace(c, exposure.size(), "    out_color = vec3(march_steps);");
    out.insert(stepEnd, "        ++march_steps;\n");
    out.insert(a, "int march_steps = 0;\n");
    return out;
}

bool compile(ShaderPass& pass) {
    std::string diagnostic;
    if (pass.compile(diagnostic)) return true;
    std::fprintf(stderr, "%s\n", diagnostic.c_str());
    return false;
}

// A compiled program of one text and its step-counting copy.
struct Program {
    std::string text, counting;
    ShaderPass pass{nullptr, 0, nullptr, nullptr};
    ShaderPass steps{nullptr, 0, nullptr, nullptr};

    Program(std::string source, const char* name) : text(std::move(source)), counting(stepCountingSource(text)) {
        pass = ShaderPass(text.c_str(), 0, nullptr, name);
        steps = ShaderPass(counting.c_str(), 0, nullptr, name);
    }
    double buildSeconds = 0;  // compiling, linking and the first draw, where the driver builds its code

    bool compile(const SceneView& view) {
        const auto start = std::chrono::steady_clock::now();
        if (!::compile(pass)) return false;
        // The driver builds its code for the program at the first draw: keep that out of the timing.
        FloatTarget small(64, 36, FloatTarget::ColourAndDepth);
        small.create();
        drawScene(pass, small, view.settings);
        glFinish();
        buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        small.release();
        return true;
    }
    double seconds(const FloatTarget& target, const SceneView& view) const {
        glFinish();
        const auto start = std::chrono::steady_clock::now();
        drawScene(pass, target, view.settings);
        glFinish();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Average and worst steps per pixel; false when the text has no countable march.
    bool countSteps(const FloatTarget& target, const SceneView& view, double& average, float& worst) {
        if (counting.empty() || !::compile(steps)) return false;
        drawScene(steps, target, view.settings);
        double sum = 0;
        worst = 0;
        for (const auto& pixel : target.read()) {
            sum += pixel[0];
            worst = std::max(worst, pixel[0]);
        }
        average = sum / (Width * Height);
        steps.release();
        return true;
    }
    void release() { pass.release(); }
};

// The switch values of a view: on where its last setting of the switch is not zero.
uint32_t viewKey(const SwitchSet& set, const SceneView& view) {
    uint32_t key = 0;
    for (int32_t i = 0; i < set.count; ++i) {
        bool on = false;
        for (const Setting& s : view.settings) {
            if (s.name != set.entries[i].name) continue;
            on = s.value[0] != 0 || s.value[1] != 0 || s.value[2] != 0 || s.value[3] != 0;
        }
        if (on) key |= uint32_t{1} << i;
    }
    return key;
}

// A program's text as the show draws it in `view`: its switches fixed at the view's values (none
// when the text declares none of them), or as it stands with --unfixed.
std::string asDrawn(const std::string& text, const SceneView& view) {
    if (unfixed || text.empty()) return text;
    const SwitchSet switches = switchesOf(text.c_str());
    return fixedText(text.c_str(), switches, viewKey(switches, view));
}

void SceneFrame(benchmark::State& state, const SceneView* view) {
    const EmbeddedFile& source = *Sources[indexOf(view->scene)];
    Program current(asDrawn(source.text(), *view), source.name);
    if (!current.compile(*view)) {
        state.SkipWithError("the scene program did not compile");
        return;
    }
    // The baseline's switches are fixed as the current program's are: like is compared with like.
    const bool paired = !baselineSources[indexOf(view->scene)].empty();
    Program baseline(paired ? asDrawn(baselineSources[indexOf(view->scene)], *view) : std::string(), source.name);
    if (paired && !baseline.compile(*view)) {
        state.SkipWithError("the baseline program did not compile");
        return;
    }

    FloatTarget target(Width, Height, FloatTarget::ColourAndDepth);
    target.create();
    for (auto _ : state) {
        if (!paired) {
            state.SetIterationTime(current.seconds(target, *view));
            continue;
        }
        double before = 1e9, after = 1e9;
        for (int32_t i = 0; i < pairs; ++i) {
            before = std::min(before, baseline.seconds(target, *view));
            after = std::min(after, current.seconds(target, *view));
        }
        state.SetIterationTime(after);
        state.counters["ms_before"] = before * 1e3;
        state.counters["ms_after"] = after * 1e3;
        state.counters["speedup"] = before / after;
        state.counters["build_ms_before"] = baseline.buildSeconds * 1e3;
        state.counters["build_ms_after"] = current.buildSeconds * 1e3;
    }

    double average = 0;
    float worst = 0;
    if (current.countSteps(target, *view, average, worst)) {
        state.counters["steps_avg"] = average;
        state.counters["steps_max"] = worst;
    }
    if (paired) {
        if (baseline.countSteps(target, *view, average, worst)) {
            state.counters["steps_avg_before"] = average;
            state.counters["steps_max_before"] = worst;
        }
        drawScene(baseline.pass, target, view->settings);
        const std::vector<uint8_t> before = toneMapped(target.read(), Width, Height);
        drawScene(current.pass, target, view->settings);
        const std::vector<uint8_t> after = toneMapped(target.read(), Width, Height);
        int32_t differing = 0, largest = 0;
        for (size_t i = 0; i < after.size(); i += 3) {
            int32_t d = 0;
            for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(int32_t{after[i + c]} - int32_t{before[i + c]}));
            differing += d > 0;
            largest = std::max(largest, d);
        }
        state.counters["px_differing"] = differing;
        state.counters["px_max_levels"] = largest;
        baseline.release();
    }
    current.release();
    target.release();
}

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--baseline=", 0) == 0) {
            const std::string folder = arg.substr(std::strlen("--baseline="));
            for (int32_t scene = 0; scene < 3; ++scene) {
                const std::string path = folder + "/" + FileNames[scene];
                if (!readFile(path, baselineSources[scene])) {
                    std::fprintf(stderr, "scene_bench: cannot read %s\n", path.c_str());
                    return 2;
                }
            }
        } else if (arg == "--unfixed") {
            unfixed = true;
        } else if (arg.rfind("--pairs=", 0) == 0) {
            pairs = std::max(1, std::atoi(arg.c_str() + std::strlen("--pairs=")));
        } else {
            std::fprintf(stderr, "scene_bench: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    std::string error;
    if (!openGraphics(64, 64, false, error)) {
        std::fprintf(stderr, "scene_bench: %s\n", error.c_str());
        return 1;
    }
    textures.create(bannerPicture(), wordsPicture(), titleCardPicture());
    for (const SceneView& view : representativeViews())
        benchmark::RegisterBenchmark((std::string("SceneFrame/") + view.name).c_str(), SceneFrame, &view)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    textures.release();
    platform::close();
    return 0;
}
