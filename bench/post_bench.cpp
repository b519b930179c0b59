// GPU time of each post pass at 1280 × 720, with every input at its real size and format, and of
// the whole chain of 26 passes; each draw is timed from submission to completion and by a GL
// timer query (GL_TIME_ELAPSED, counter query_ms). The uniforms
// switch every effect on (god rays, strobe, gradient, row jitter, double image, scanlines with
// the banner), the costliest state a frame of the show can be in; the "quiet" variants leave
// them at their resting values (intensities 0, no offset, scanlines off) and draw, as the show
// does, the programs with those switches fixed as constants. A plain copy at full
// size is the floor any full-size pass pays, and a chain of 26 copies the floor of the chain.
//
//   build/bench/post_bench [--benchmark_filter=<pass>]
//   build/bench/post_bench --dump=<folder>   writes the chain's finished picture, everything on
//                                            and quiet, as <folder>/on.ppm and quiet.ppm, to
//                                            compare the pixels of two builds, and every
//                                            target's floats as <folder>/on_<pass>.f32 (RGBA,
//                                            rows bottom-up) to compare each pass bit for bit
#include "gl/gl.h"
#include "host/graphics.h"
#include "platform/platform.h"
#include "render/pass_variants.h"
#include "render/render_target.h"
#include "render/show_size.h"
#include "support/post_rig.h"

#include "bench/gpu_timer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t Width = ShowWidth;
constexpr int32_t Height = ShowHeight;

GpuTimer timer;

// As the show's render targets store them.
GLenum internalFormat(int32_t channels) { return static_cast<GLenum>(textureFormat(channels).internalFormat); }

// A scene-like picture: a lit floor and wall with a few very bright spots, and sky above.
void sceneContent(std::vector<Rgba>& colour, std::vector<Rgba>& depth) {
    colour.resize(static_cast<size_t>(Width * Height));
    depth.resize(colour.size());
    for (int32_t y = 0; y < Height; ++y) {
        for (int32_t x = 0; x < Width; ++x) {
            const size_t i = static_cast<size_t>(y * Width + x);
            const float u = static_cast<float>(x) / Width, v = static_cast<float>(y) / Height;
            const bool sky = v > .7f;
            const bool spot = (x % 97 == 13 && y % 61 == 7);
            colour[i] = sky ? Rgba{.2f, .3f, .6f, 1} : Rgba{.5f * u, .4f, .3f * v, 1};
            if (spot) colour[i] = {200, 150, 100, 1};
            depth[i] = {sky ? 1e4f : 2 + 30 * v + (u > .6f ? -1.5f : 0.f), 0, 0, 1};
        }
    }
}

struct Chain {
    std::vector<ShaderPass> passes;
    // As the show draws the quiet state: every switch off fixed in the program (render/pass_variants.h).
    std::vector<std::string> quietTexts;
    std::vector<ShaderPass> quietPasses;
    std::vector<RigTexture> targets;  // target i + 1 of the pipeline for pass i; the last is the sRGB screen
    RigTexture sceneColour{FirstTargetUnit + 0, Width, Height, 1, internalFormat(3)};
    RigTexture sceneDepth{FirstTargetUnit + 1, Width, Height, 1, GL_R16F};
    RigTexture depthCopy{FirstTargetUnit + 3, Width, Height, 2, GL_R16F};
    RigTexture banner{BannerImageUnit, 480, 16, 1, GL_RGBA8};
    RigTexture baseline{5, Width, Height, 1, internalFormat(3)};  // a unit no pass reads
    ShaderPass baselinePass{nullptr, 0, nullptr, "baseline"};
    double queried = 0;  // milliseconds by timer query, summed over a benchmark's iterations
    std::string error;
};

Chain* buildChain() {
    auto* chain = new Chain;
    std::vector<Rgba> colour, depth;
    sceneContent(colour, depth);
    chain->sceneColour.create(colour);
    chain->sceneDepth.create(depth);
    std::vector<Rgba> banner(480 * 16, Rgba{1, 1, 1, 1});
    chain->banner.create(banner);
    chain->quietTexts.reserve(PostPasses.size());  // the quiet passes point into them
    for (const PostPassEntry& entry : PostPasses) {
        ShaderPass pass{nullptr, 0, nullptr, ""};
        if (!compilePostPass(entry, pass, chain->error)) return chain;
        chain->passes.push_back(pass);
        chain->quietTexts.push_back(fixedText(pass.source, switchesOf(pass.source), 0));
        pass.source = chain->quietTexts.back().c_str();
        pass.program = 0;
        if (!pass.compile(chain->error)) return chain;
        chain->quietPasses.push_back(pass);
        if (entry.unitIndex < 0) {
            chain->targets.push_back({0, Width, Height, 1, GL_SRGB8_ALPHA8});
        } else {
            chain->targets.push_back({FirstTargetUnit + entry.unitIndex, Width >> entry.sizeShift, Height >> entry.sizeShift,
                                      1, internalFormat(entry.channels)});
        }
        chain->targets.back().create();
    }
    chain->depthCopy.create();
    chain->targets[0].attachSecond(chain->depthCopy);
    chain->baseline.create();
    chain->baselinePass = ShaderPass(post_shaders::output.text(), 0, nullptr, "baseline copy");
    chain->baselinePass.compile(chain->error);
    return chain;
}

Chain& chain() {
    static Chain* c = buildChain();
    return *c;
}

void setUniforms(const char* name, bool effectsOn) {
    const std::string pass = name;
    if (pass == "ao") {
        glUniform1f(uniformLocation("camera_focal_length"), .035f);
    } else if (pass == "godrays") {
        glUniform1i(uniformLocation("post_disable_godrays_qx_bool"), 0);
        glUniform2f(uniformLocation("post_godray_origin_qx_vec2"), .6f, .8f);
        glUniform1i(uniformLocation("post_godray_parallel_qx_bool"), 0);
        glUniform1f(uniformLocation("post_godray_intesity_qx_float"), effectsOn ? .5f : 0);
        glUniform2f(uniformLocation("post_godray_dir_qx_vec2"), 0, -.5f);
        glUniform1f(uniformLocation("post_godray_gamma_qx_float"), 2);
    } else if (pass == "lens_grade") {
        glUniform1f(uniformLocation("post_gradient_alpha_qx_float"), effectsOn ? .5f : 0);
        glUniform1f(uniformLocation("post_gradient_offset_qx_float"), 0);
        glUniform2f(uniformLocation("post_gradient_radial_offset_qx_vec2"), 0, 0);
        glUniform3f(uniformLocation("post_gradient_color1_qx_color"), 1, .5f, 0);
        glUniform1i(uniformLocation("post_gradient_radial_qx_bool"), 1);
        glUniform1f(uniformLocation("post_gradient_spread_qx_float"), .5f);
        glUniform3f(uniformLocation("post_gradient_color2_qx_color"), 0, .2f, .8f);
        glUniform1f(uniformLocation("post_gradient_alpha2_qx_float"), 1);
        glUniform1f(uniformLocation("post_image_distortion"), effectsOn ? .01f : 0);
        glUniform1f(uniformLocation("post_vignette_intensity"), .3f);
        glUniform1f(uniformLocation("post_strobo"), effectsOn ? .2f : 0);
        glUniform1f(uniformLocation("post_strobo_gamma"), 1);
        glUniform3f(uniformLocation("post_colorgrading_lift"), 0, 0, 0);
        glUniform3f(uniformLocation("post_colorgrading_gamma"), .5f, .5f, .5f);
        glUniform3f(uniformLocation("post_colorgrading_gain"), 1, 1, 1);
    } else if (pass == "hustensaft") {
        glUniform2f(uniformLocation("post_hustensaft_offset_qx_vec2"), effectsOn ? .02f : 0, 0);
    } else if (pass == "scanlines") {
        glUniform1i(uniformLocation("overlay_visible_qx_loves_mirova_qx_bool"), effectsOn);
        glUniform1i(uniformLocation("post_scanlines"), effectsOn);
        glUniform1f(uniformLocation("overlay_offset_x"), 0);
        glUniform1f(uniformLocation("overlay_offset_y"), 0);
        glUniform1f(uniformLocation("overlay_scale"), 1);
    }
}

// Draws pass i into its target; the output pass with sRGB encoding as on the screen.
void drawPass(Chain& c, size_t i, bool effectsOn) {
    const bool screen = PostPasses[i].unitIndex < 0;
    if (screen) glEnable(GL_FRAMEBUFFER_SRGB);
    drawPostPass(effectsOn ? c.passes[i] : c.quietPasses[i], c.targets[i], [&] { setUniforms(PostPasses[i].name, effectsOn); });
    if (i == 0) c.depthCopy.finishRender();
    if (screen) glDisable(GL_FRAMEBUFFER_SRGB);
}

// Seconds that `work` takes from submission to completion (glFinish on both sides), and the
// GPU time of the same work by a GL timer query, kept in c.queried. On a hardware GPU the two
// agree up to the submission overhead; llvmpipe rasterises on its worker threads outside what
// its GL_TIME_ELAPSED covers, so there the finish-to-finish time is the true cost.
template <class Work>
double frameSeconds(Chain& c, Work work) {
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    timer.begin();
    work();
    timer.end();
    glFinish();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    c.queried += timer.resultSeconds() * 1e3;
    return elapsed.count();
}

void prepare(benchmark::State& state, Chain& c) {
    if (!c.error.empty()) state.SkipWithError(c.error.c_str());
}

void postPass(benchmark::State& state, size_t index, bool effectsOn) {
    Chain& c = chain();
    prepare(state, c);
    if (!c.error.empty()) return;
    for (size_t i = 0; i <= index; ++i) drawPass(c, i, effectsOn);  // real inputs, and a first draw that builds the code
    c.queried = 0;
    for (auto _ : state) state.SetIterationTime(frameSeconds(c, [&] { drawPass(c, index, effectsOn); }));
    state.counters["query_ms"] = c.queried / static_cast<double>(state.iterations());
    state.counters["pixels"] = c.targets[index].width * c.targets[index].height;
}

void wholeChain(benchmark::State& state, bool effectsOn) {
    Chain& c = chain();
    prepare(state, c);
    if (!c.error.empty()) return;
    for (size_t i = 0; i < PostPasses.size(); ++i) drawPass(c, i, effectsOn);
    c.queried = 0;
    for (auto _ : state) {
        state.SetIterationTime(frameSeconds(c, [&] {
            for (size_t i = 0; i < PostPasses.size(); ++i) drawPass(c, i, effectsOn);
        }));
    }
    state.counters["query_ms"] = c.queried / static_cast<double>(state.iterations());
}

void fullSizeCopy(benchmark::State& state) {
    Chain& c = chain();
    prepare(state, c);
    if (!c.error.empty()) return;
    drawPostPass(c.baselinePass, c.baseline);
    for (auto _ : state) {
        state.SetIterationTime(frameSeconds(c, [&] { drawPostPass(c.baselinePass, c.baseline); }));
    }
}

// Timer-query times, a few iterations each: llvmpipe spends seconds on a full frame.
void configure(benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3); }

// The floor of the chain: every one of the 26 targets filled by one lookup per pixel of the scene
// colour, as placeholder passes that copy would cost.
const char* const SceneCopy = R"(#version 430
layout(binding = 25) uniform sampler2D color;
layout(location = 0) uniform vec2 res;
layout(location = 0) out vec3 out_color;
void main() { out_color = textureLod(color, gl_FragCoord.xy / res, 0.).rgb; }
)";

void copyChain(benchmark::State& state) {
    Chain& c = chain();
    prepare(state, c);
    if (!c.error.empty()) return;
    ShaderPass copy(SceneCopy, 0, nullptr, "scene copy");
    std::string error;
    if (!copy.compile(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto drawAll = [&] {
        for (size_t i = 0; i < c.targets.size(); ++i) drawPostPass(copy, c.targets[i]);
    };
    drawAll();
    c.queried = 0;
    for (auto _ : state) state.SetIterationTime(frameSeconds(c, drawAll));
    state.counters["query_ms"] = c.queried / static_cast<double>(state.iterations());
    copy.release();
}

void registerBenchmarks() {
    for (size_t i = 0; i < PostPasses.size(); ++i) {
        configure(benchmark::RegisterBenchmark(PostPasses[i].name, [i](benchmark::State& s) { postPass(s, i, true); }));
    }
    for (const char* name : {"godrays", "lens_grade", "hustensaft", "scanlines"}) {
        size_t i = 0;
        while (std::string(PostPasses[i].name) != name) ++i;
        configure(benchmark::RegisterBenchmark((std::string(name) + "/quiet").c_str(),
                                               [i](benchmark::State& s) { postPass(s, i, false); }));
    }
    configure(benchmark::RegisterBenchmark("whole_chain", [](benchmark::State& s) { wholeChain(s, true); }));
    configure(benchmark::RegisterBenchmark("whole_chain/quiet", [](benchmark::State& s) { wholeChain(s, false); }));
    configure(benchmark::RegisterBenchmark("baseline_full_size_copy", fullSizeCopy));
    configure(benchmark::RegisterBenchmark("baseline_copy_chain", copyChain));
}

// Draws the whole chain once and writes the screen's 8-bit picture as a binary PPM, top row first.
bool dumpChain(bool effectsOn, const std::string& path) {
    Chain& c = chain();
    if (!c.error.empty()) {
        std::fprintf(stderr, "post_bench: %s\n", c.error.c_str());
        return false;
    }
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const std::string prefix = effectsOn ? "on_" : "quiet_";
    for (size_t i = 0; i < PostPasses.size(); ++i) {
        drawPass(c, i, effectsOn);
        if (i + 1 == PostPasses.size()) break;
        const std::vector<Rgba> floats = c.targets[i].read();
        std::FILE* file = std::fopen((folder + prefix + PostPasses[i].name + ".f32").c_str(), "wb");
        if (file == nullptr) continue;
        std::fwrite(floats.data(), sizeof(Rgba), floats.size(), file);
        std::fclose(file);
    }
    const RigTexture& screen = c.targets.back();
    std::vector<unsigned char> pixels(static_cast<size_t>(screen.width * screen.height * 4));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screen.framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, screen.width, screen.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "post_bench: cannot write %s\n", path.c_str());
        return false;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", screen.width, screen.height);
    for (int32_t y = screen.height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < screen.width; ++x) std::fwrite(&pixels[static_cast<size_t>((y * screen.width + x) * 4)], 1, 3, file);
    }
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!openGraphics(64, 64, false, error)) {
        std::fprintf(stderr, "post_bench: %s\n", error.c_str());
        return 1;
    }
    if (!timer.create()) {
        std::fprintf(stderr, "post_bench: the GL driver offers no timer queries (GL_ARB_timer_query); nothing to measure.\n");
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--dump=", 7) != 0) continue;
        const std::string folder = argv[i] + 7;
        const bool written = dumpChain(true, folder + "/on.ppm") && dumpChain(false, folder + "/quiet.ppm");
        platform::close();
        return written ? 0 : 1;
    }
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::close();
    return 0;
}
