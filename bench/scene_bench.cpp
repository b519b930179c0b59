// GPU time of each scene program at 1280 × 720, one frame per representative view (GL timer
// query), and the sphere tracer's steps per pixel in that frame, on average and at worst. The
// steps come from a copy of the program whose march loop counts and whose colour output is the
// count. On llvmpipe a frame takes seconds, so each view is drawn once.
#include "embedded/demo_scene_shaders.h"
#include "host/graphics.h"
#include "platform/platform.h"
#include "render/shader_pass.h"
#include "tests/scene_stand_ins.h"
#include "tests/scene_views.h"

#include "bench/gpu_timer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t Width = 1280, Height = 720;

GpuTimer timer;
SceneTextures textures;

const EmbeddedFile* const Sources[3] = {&scene_shaders::figure, &scene_shaders::title_card, &scene_shaders::lattice};

// The program with a step counter in the march loop, writing the count as its colour; empty when
// the source has no march (the title card) or its text no longer has the expected lines.
std::string stepCountingSource(const std::string& source) {
    const std::string loop = "        float signedRadius = functionSign * fMain(o + d * t, false);";
    const std::string marcher = "float sdfMarchAdvanced(";
    const std::string exposure = "    out_color *= exp2(camera_exposure_qx_float);";
    const size_t a = source.find(marcher), b = source.find(loop), c = source.find(exposure);
    if (a == std::string::npos || b == std::string::npos || c == std::string::npos) return {};
    std::string out = source;
    out.replace(c, exposure.size(), "    out_color = vec3(march_steps);");
    out.replace(b, loop.size(), "        ++march_steps;\n" + loop);
    out.insert(a, "int march_steps = 0;\n");
    return out;
}

bool compile(ShaderPass& pass) {
    std::string diagnostic;
    if (pass.compile(diagnostic)) return true;
    std::fprintf(stderr, "%s\n", diagnostic.c_str());
    return false;
}

void SceneFrame(benchmark::State& state, const SceneView* view) {
    const EmbeddedFile& source = *Sources[view->scene];
    ShaderPass pass(source.text(), 0, nullptr, source.name);
    if (!compile(pass)) {
        state.SkipWithError("the scene program did not compile");
        return;
    }
    // The driver builds its code for the program at the first draw: keep that out of the timing.
    SceneTarget small(64, 36);
    small.create();
    drawScene(pass, small, view->settings);
    glFinish();
    small.release();

    SceneTarget target(Width, Height);
    target.create();
    for (auto _ : state) {
        glFinish();
        timer.begin();
        drawScene(pass, target, view->settings);
        state.SetIterationTime(timer.endSeconds());
    }
    pass.release();

    const std::string counting = stepCountingSource(source.text());
    if (!counting.empty()) {
        ShaderPass steps(counting.c_str(), 0, nullptr, source.name);
        if (compile(steps)) {
            drawScene(steps, target, view->settings);
            double sum = 0;
            float worst = 0;
            for (const auto& pixel : target.readColor()) {
                sum += pixel[0];
                worst = std::max(worst, pixel[0]);
            }
            state.counters["steps_avg"] = sum / (Width * Height);
            state.counters["steps_max"] = worst;
            steps.release();
        }
    }
    target.release();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string error;
    if (!openGraphics(64, 64, false, error)) {
        std::fprintf(stderr, "scene_bench: %s\n", error.c_str());
        return 1;
    }
    if (!timer.create()) {
        std::fputs("scene_bench: the GL driver offers no timer queries; a GL 3.3 or newer driver has them.\n", stderr);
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
