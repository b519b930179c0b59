#include "render/frame_pipeline.h"

#include "embedded/demo_post_shaders.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <utility>

namespace {

constexpr int32_t MaxPassInputs = 2;

// An input of a post pass as the table writes it: texture unit and LOD bias.
struct UnitBias {
    int32_t unit;     // texture unit, FirstTargetUnit or above
    int32_t lodBias;  // whole levels
};

struct InputList {
    PassInput entries[MaxPassInputs] = {};
    int32_t count = 0;

    constexpr InputList(std::initializer_list<UnitBias> list) {
        for (const UnitBias& in : list) entries[count++] = {in.unit - FirstTargetUnit, in.lodBias};
    }
};

struct PostPassRow {
    const EmbeddedFile& program;
    InputList inputs;
};

// Post passes in drawing order; pass i < 25 draws into render target i + 1.
constexpr PostPassRow PostPassTable[PostPassCount] = {
    // program                      inputs (texture unit, LOD bias)
    {post_shaders::copy,            {{25, 0}, {26, 0}}},
    {post_shaders::ao,              {{28, 1}}},  // level 1 of the depth copy: the size of its own target
    {post_shaders::ao_blur_x,       {{29, 0}, {28, 0}}},
    {post_shaders::ao_blur_y,       {{30, 0}, {28, 0}}},
    {post_shaders::median,          {{27, 0}}},
    {post_shaders::ao_apply,        {{31, 0}, {32, 0}}},
    {post_shaders::bloom_down_1,    {{33, 0}}},
    {post_shaders::bloom_down_2,    {{34, 0}}},
    {post_shaders::bloom_down_3,    {{35, 0}}},
    {post_shaders::bloom_down_4,    {{36, 0}}},
    {post_shaders::bloom_down_5,    {{37, 0}}},
    {post_shaders::bloom_down_6,    {{38, 0}}},
    {post_shaders::bloom_down_7,    {{39, 0}}},
    {post_shaders::bloom_up_6,      {{40, 0}}},
    {post_shaders::bloom_up_5,      {{39, 0}, {41, 0}}},
    {post_shaders::bloom_up_4,      {{38, 0}, {42, 0}}},
    {post_shaders::bloom_up_3,      {{37, 0}, {43, 0}}},
    {post_shaders::bloom_up_2,      {{36, 0}, {44, 0}}},
    {post_shaders::bloom_up_1,      {{35, 0}, {45, 0}}},
    {post_shaders::bloom_up_0,      {{34, 0}, {46, 0}}},
    {post_shaders::bloom_mix,       {{33, 0}, {47, 0}}},
    {post_shaders::godrays,         {{48, 0}}},
    {post_shaders::lens_grade,      {{49, 0}}},
    {post_shaders::hustensaft,      {{50, 0}}},
    {post_shaders::scanlines,       {{51, 0}}},  // also samples the banner image on unit 2
    {post_shaders::output,          {{52, 0}}},
};

// An attachment as the table writes it: channels, texture unit and, for a mip chain, the size
// shift of its coarsest level.
struct ChannelsUnit {
    int32_t channels;           // 1, 2, 3; anything else 4
    int32_t unit;               // texture unit, FirstTargetUnit or above
    int32_t coarsestShift = 0;  // relative to the full frame
};

struct AttachmentList {
    AttachmentSpec entries[MaxAttachments] = {};
    int32_t count = 0;

    constexpr AttachmentList(std::initializer_list<ChannelsUnit> list) {
        for (const ChannelsUnit& a : list) entries[count++] = {a.channels, a.unit - FirstTargetUnit, a.coarsestShift};
    }
};

struct TargetRow {
    int32_t sizeShift;  // the full frame divided by 2^sizeShift
    AttachmentList attachments;
};

// Render targets: target 0 receives the scene, target i + 1 receives post pass i.
constexpr TargetRow TargetTable[RenderTargetCount] = {
    // shift  attachments (channels, texture unit[, coarsest shift])   written by
    {0, {{3, 25}, {1, 26}}},     // scene pass: colour, depth
    {0, {{3, 27}, {1, 28, 1}}},  // copy: colour, depth copy with levels 0 and 1
    {1, {{1, 29}}},              // ao
    {1, {{1, 30}}},              // ao_blur_x
    {1, {{1, 31}}},              // ao_blur_y
    {0, {{3, 32}}},              // median
    {0, {{3, 33}}},              // ao_apply
    {1, {{3, 34}}},              // bloom_down_1
    {2, {{3, 35}}},              // bloom_down_2
    {3, {{3, 36}}},              // bloom_down_3
    {4, {{3, 37}}},              // bloom_down_4
    {5, {{3, 38}}},              // bloom_down_5
    {6, {{3, 39}}},              // bloom_down_6
    {7, {{3, 40}}},              // bloom_down_7
    {6, {{3, 41}}},              // bloom_up_6
    {5, {{3, 42}}},              // bloom_up_5
    {4, {{3, 43}}},              // bloom_up_4
    {3, {{3, 44}}},              // bloom_up_3
    {2, {{3, 45}}},              // bloom_up_2
    {1, {{3, 46}}},              // bloom_up_1
    {0, {{3, 47}}},              // bloom_up_0
    {0, {{3, 48}}},              // bloom_mix
    {0, {{3, 49}}},              // godrays
    {0, {{3, 50}}},              // lens_grade
    {0, {{3, 51}}},              // hustensaft
    {0, {{3, 52}}},              // scanlines
};

// The largest size shift of any target or mip level in the table, relative to the full frame.
constexpr int32_t coarsestShiftOfTable() {
    int32_t shift = 0;
    for (const TargetRow& row : TargetTable) {
        shift = std::max(shift, row.sizeShift);
        for (int32_t a = 0; a < row.attachments.count; ++a) shift = std::max(shift, row.attachments.entries[a].coarsestShift);
    }
    return shift;
}
static_assert(SmallestFrameSide == 1 << coarsestShiftOfTable(), "SmallestFrameSide must follow the target table");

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
