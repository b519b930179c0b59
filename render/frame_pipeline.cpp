#include "render/frame_pipeline.h"

#include "gl/gl.h"
#include "embedded/demo_ibl_shaders.h"
#include "embedded/demo_post_shaders.h"
#include "embedded/demo_scene_shaders.h"

#include <cstddef>
#include <initializer_list>
#include <utility>

namespace {

struct InputList {
    PassInput entries[pipeline::MaxPassInputs] = {};
    int32_t count = 0;

    constexpr InputList(std::initializer_list<PassInput> list) {
        for (const PassInput& in : list) entries[count++] = in;
    }
};

struct PostPassRow {
    const EmbeddedFile& program;
    InputList inputs;
};

// Post passes in drawing order, from the pipeline table.
constexpr PostPassRow PostPassTable[PostPassCount] = {
#define DEMO_PASS_INPUT(sampler, attachment, lodBias) PassInput{pipeline::attachment, lodBias},
#define DEMO_POST_PASS_ENTRY(program, unitSet, target, pieces, defines, inputs) {post_shaders::program, {inputs}},
    DEMO_POST_PASSES(DEMO_POST_PASS_ENTRY, DEMO_PASS_INPUT)
#undef DEMO_POST_PASS_ENTRY
#undef DEMO_PASS_INPUT
};

struct AttachmentList {
    AttachmentSpec entries[MaxAttachments] = {};
    int32_t count = 0;

    constexpr AttachmentList(std::initializer_list<AttachmentSpec> list) {
        for (const AttachmentSpec& a : list) entries[count++] = a;
    }
};

struct TargetRow {
    int32_t sizeShift;  // the full frame divided by 2^sizeShift
    AttachmentList attachments;
};

// Render targets in drawing order, from the pipeline table.
constexpr TargetRow TargetTable[RenderTargetCount] = {
#define DEMO_TARGET_ATTACHMENT(name, channels, coarsestShift) AttachmentSpec{channels, pipeline::name, coarsestShift},
#define DEMO_TARGET_ENTRY(name, shift, attachments) {shift, {attachments}},
    DEMO_RENDER_TARGETS(DEMO_TARGET_ENTRY, DEMO_TARGET_ATTACHMENT)
#undef DEMO_TARGET_ENTRY
#undef DEMO_TARGET_ATTACHMENT
};

ShaderPass passOf(const EmbeddedFile& program, const InputList& inputs) {
    return ShaderPass(program.text(), inputs.count, inputs.count > 0 ? inputs.entries : nullptr, program.name);
}

template <size_t... I>
std::array<ShaderPass, sizeof...(I)> postPassesFromTable(std::index_sequence<I...>) {
    return {passOf(PostPassTable[I].program, PostPassTable[I].inputs)...};
}

template <size_t... I>
constexpr std::array<RenderTarget, sizeof...(I)> renderTargetsFromTable(std::index_sequence<I...>) {
    return {RenderTarget(TargetTable[I].sizeShift, TargetTable[I].attachments.count,
                         TargetTable[I].attachments.entries)...};
}

ShaderPass scenePass(const EmbeddedFile& program) { return ShaderPass(program.text(), 0, nullptr, program.name); }

}  // namespace

std::array<ShaderPass, PostPassCount> postPasses = postPassesFromTable(std::make_index_sequence<PostPassCount>());

ShaderPass scenePasses[SceneCount] = {
    scenePass(scene_shaders::figure),
    scenePass(scene_shaders::title_card),
    scenePass(scene_shaders::lattice),
};

EnvironmentProbe probes[SceneCount] = {
    EnvironmentProbe(ibl_shaders::sky.text()),
    EnvironmentProbe(nullptr),  // the title card is not lit by its surroundings
    EnvironmentProbe(ibl_shaders::sky.text(), &probes[0]),  // the same sky, so the same maps
};

std::array<RenderTarget, RenderTargetCount> renderTargets =
    renderTargetsFromTable(std::make_index_sequence<RenderTargetCount>());

void drawFrameStep(int32_t scene, int32_t step, int32_t t, int32_t tOutput) {
    if (step == 0) {
        // Without a probe, the cube units keep the maps bound last; such a scene does not read them.
        if (probes[scene].hasSky()) probes[scene].bind();
        const RenderTarget& target = renderTargets[0];
        target.bind();
        scenePasses[scene].draw(target.width, target.height, t);
        target.finishRender();
    } else if (step <= OutputPass) {
        const RenderTarget& target = renderTargets[static_cast<size_t>(step)];
        target.bind();
        postPasses[static_cast<size_t>(step - 1)].draw(target.width, target.height, t);
        target.finishRender();
    } else {
        const RenderTarget& frame = renderTargets[0];
        glEnable(GL_FRAMEBUFFER_SRGB);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, frame.width, frame.height);
        postPasses[OutputPass].draw(frame.width, frame.height, tOutput);
        glDisable(GL_FRAMEBUFFER_SRGB);
    }
}

void drawFrame(int32_t scene, int32_t t, int32_t tOutput) {
    for (int32_t step = 0; step < FrameStepCount; ++step) drawFrameStep(scene, step, t, tOutput);
}

bool loadPipeline(int32_t fullWidth, int32_t fullHeight, std::string& diagnostic) {
    for (ShaderPass& pass : scenePasses) {
        if (!pass.compile(diagnostic)) return false;
    }
    for (size_t i = 0; i < PostPassCount; ++i) {
        if (!postPasses[i].compile(diagnostic)) return false;
        renderTargets[i].create(fullWidth, fullHeight);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void releasePipeline() {
    for (ShaderPass& pass : scenePasses) pass.release();
    for (size_t i = 0; i < PostPassCount; ++i) {
        postPasses[i].release();
        renderTargets[i].release();
    }
}
