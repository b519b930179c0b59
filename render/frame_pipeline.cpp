/*
 * Turns the rows of the pipeline table into the passes and render targets a frame is drawn with.
 * The table macros expand at compile time into two constant arrays, whose small fixed-size lists
 * hold each row's inputs or attachments. The two public functions walk those arrays by index
 * sequence and build one object per row, in row order. No GL call is made here.
 */
#include "render/frame_pipeline.h"

#include "embedded/demo_post_shaders.h"

#include <cstddef>
#include <initializer_list>
#include <utility>

namespace {

struct InputList {
    PassInput entries[pipeline::MaxPassInputs] = {};
    int32_t count = 0;

    // The count grows with the list. Since the tables are constexpr, a row with more than
    // MaxPassInputs inputs does not compile: the write past the array is no constant expression.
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

// Takes the list by reference, so the pointer handed on leads into the static table and not into a
// copy that ends with this call. A pass without inputs gets a null pointer and a count of 0.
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

}  // namespace

std::array<ShaderPass, PostPassCount> postPassesOfTable() {
    return postPassesFromTable(std::make_index_sequence<PostPassCount>());
}

std::array<RenderTarget, RenderTargetCount> renderTargetsOfTable() {
    return renderTargetsFromTable(std::make_index_sequence<RenderTargetCount>());
}
