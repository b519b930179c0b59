/*
 * Expands the rows of the pipeline table into the post pass and render target objects. The rows
 * are first reshaped at compile time into constant arrays, and two index-sequence templates then
 * write one constructor call per row. The objects receive pointers into those arrays, which have
 * static storage and so outlive them.
 */
#include "render/frame_pipeline.h"

#include "embedded/demo_post_shaders.h"

#include <array>
#include <cstddef>
#include <utility>

namespace {

// The one thing the table's rows cannot hold as values: each post pass's embedded program.
constexpr const EmbeddedFile* PostPrograms[PostPassCount] = {
#define DEMO_POST_PASS_PROGRAM(program, unitSet, target, pieces, defines, inputs) &post_shaders::program,
#define DEMO_NO_INPUT(sampler, attachment, lodBias)
    DEMO_POST_PASSES(DEMO_POST_PASS_PROGRAM, DEMO_NO_INPUT)
#undef DEMO_NO_INPUT
#undef DEMO_POST_PASS_PROGRAM
};

// Each pass's inputs, read from its row.
using InputList = std::array<PassInput, pipeline::MaxPassInputs>;
constexpr std::array<InputList, PostPassCount> PassInputs = [] {
    // Value-initialised, so slots past a row's inputCount() hold default inputs.
    std::array<InputList, PostPassCount> lists{};
    for (int32_t p = 0; p < PostPassCount; ++p) {
        const pipeline::PostPassRow& row = pipeline::PostPassRows[p];
        for (int32_t i = 0; i < row.inputCount(); ++i) lists[p][i] = PassInput{row.inputs[i].attachment, row.inputs[i].lodBias};
    }
    return lists;
}();

// Every attachment of every target, in the table's order: attachment n lives on unit
// FirstTargetUnit + n.
constexpr int32_t AttachmentCount = sizeof pipeline::AttachmentRows / sizeof pipeline::AttachmentRows[0];
constexpr std::array<AttachmentSpec, AttachmentCount> Attachments = [] {
    std::array<AttachmentSpec, AttachmentCount> specs{};
    for (int32_t a = 0; a < AttachmentCount; ++a)
        specs[a] = AttachmentSpec{pipeline::AttachmentRows[a].channels, a, pipeline::AttachmentRows[a].coarsestShift};
    return specs;
}();

template <size_t... I>
std::array<ShaderPass, sizeof...(I)> postPassesFromTable(std::index_sequence<I...>) {
    return {ShaderPass(PostPrograms[I]->text(), pipeline::PostPassRows[I].inputCount(),
                       pipeline::PostPassRows[I].inputCount() > 0 ? PassInputs[I].data() : nullptr, PostPrograms[I]->name)...};
}

template <size_t... I>
constexpr std::array<RenderTarget, sizeof...(I)> renderTargetsFromTable(std::index_sequence<I...>) {
    // A target is given a start and a count, not a list of its own, so its attachments must be
    // neighbours in the table.
    return {RenderTarget(pipeline::TargetRows[I].sizeShift, pipeline::TargetRows[I].attachmentCount,
                         Attachments.data() + pipeline::firstAttachmentOf(I))...};
}

}  // namespace

std::array<ShaderPass, PostPassCount> postPassesOfTable() {
    return postPassesFromTable(std::make_index_sequence<PostPassCount>());
}

std::array<RenderTarget, RenderTargetCount> renderTargetsOfTable() {
    return renderTargetsFromTable(std::make_index_sequence<RenderTargetCount>());
}
