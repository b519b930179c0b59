// The frame pipeline as one table: the fixed texture units, the render targets with their
// attachments, and the post passes with their texts, inputs and targets. Everything else is
// derived from these rows: the C++ tables and counts (render/frame_pipeline.cpp), the binding
// lines of every post pass text (shaders/post_pass_text.h, run by tools/post_pass_text and by the
// studio), the GLSL names of the fixed units (shaders/compose.h) and the build's list of post
// programs (shaders/post/CMakeLists.txt reads the DEMO_POST_PASS rows, one per line).
//
// A render-target attachment gets its texture unit from its position: the n-th attachment of the
// table sits on FirstTargetUnit + n. Rows are added, not numbered.
#pragma once

#include <cstddef>
#include <cstdint>

// Texture units with one meaning for the whole run. GLSL reads them by these names too.
//          name                unit
#define DEMO_FIXED_TEXTURE_UNITS(X)                                                        \
    X(SketchImageUnit, 1)     /* coloured strokes around a word; no shader samples it */ \
    X(BannerImageUnit, 2)     /* one-line banner: Figure scene, scanlines */             \
    X(WordsImageUnit, 3)      /* ARE / YOU / READY?!: Lattice scene */                   \
    X(TitleCardImageUnit, 4)  /* the title card */                                       \
    X(BrdfUnit, 20)           /* the split-sum BRDF table */                             \
    X(RadianceUnit, 21)       /* the sky cube of the probe bound last */                 \
    X(IrradianceUnit, 22)     /* its cosine-filtered cube */                             \
    X(SpecularUnit, 23)       /* its GGX-filtered cube */                                \
    X(CubeCreationUnit, 24)   /* a cube map while it is drawn */

#define DEMO_FIXED_TEXTURE_UNIT_CONSTANT(name, unit) constexpr int32_t name = unit;
DEMO_FIXED_TEXTURE_UNITS(DEMO_FIXED_TEXTURE_UNIT_CONSTANT)
#undef DEMO_FIXED_TEXTURE_UNIT_CONSTANT

constexpr int32_t FirstTargetUnit = 25;  // the render-target attachments follow, one unit each

// Render targets in drawing order: target 0 receives the scene, target i + 1 post pass i. A
// target is the full frame divided by 2^shift; an attachment A(name, channels, coarsest shift)
// has channels 1, 2, 3 (anything else 4) and, with a coarsest shift above the target's, mip
// levels down to that size (relative to the full frame).
//      target       shift  attachments
#define DEMO_RENDER_TARGETS(X, A)                                           \
    X(SceneTarget,      0, A(SceneColor, 3, 0) A(SceneDepth, 1, 0))         \
    X(CopyTarget,       0, A(CopyColor, 3, 0) A(CopyDepth, 1, 1))           \
    X(AoTarget,         1, A(AoRaw, 1, 0))                                  \
    X(AoBlurXTarget,    1, A(AoBlurredX, 1, 0))                             \
    X(AoBlurYTarget,    1, A(AoBlurred, 1, 0))                              \
    X(MedianTarget,     0, A(MedianColor, 3, 0))                            \
    X(AoApplyTarget,    0, A(OccludedColor, 3, 0))                          \
    X(BloomDown1Target, 1, A(BloomDown1, 3, 0))                             \
    X(BloomDown2Target, 2, A(BloomDown2, 3, 0))                             \
    X(BloomDown3Target, 3, A(BloomDown3, 3, 0))                             \
    X(BloomDown4Target, 4, A(BloomDown4, 3, 0))                             \
    X(BloomDown5Target, 5, A(BloomDown5, 3, 0))                             \
    X(BloomDown6Target, 6, A(BloomDown6, 3, 0))                             \
    X(BloomDown7Target, 7, A(BloomDown7, 3, 0))                             \
    X(BloomUp6Target,   6, A(BloomUp6, 3, 0))                               \
    X(BloomUp5Target,   5, A(BloomUp5, 3, 0))                               \
    X(BloomUp4Target,   4, A(BloomUp4, 3, 0))                               \
    X(BloomUp3Target,   3, A(BloomUp3, 3, 0))                               \
    X(BloomUp2Target,   2, A(BloomUp2, 3, 0))                               \
    X(BloomUp1Target,   1, A(BloomUp1, 3, 0))                               \
    X(BloomUp0Target,   0, A(BloomUp0, 3, 0))                               \
    X(BloomMixTarget,   0, A(BloomedColor, 3, 0))                           \
    X(GodraysTarget,    0, A(GodraysColor, 3, 0))                           \
    X(LensGradeTarget,  0, A(GradedColor, 3, 0))                            \
    X(HustensaftTarget, 0, A(HustensaftColor, 3, 0))                        \
    X(ScanlinesTarget,  0, A(FinishedColor, 3, 0))

// Post passes in drawing order, a row for each: program, unit set, target, "pieces", "defines",
// inputs; the build reads a row's first four fields from its first line. The pieces are files of shaders/post joined in order ('|'), the
// defines NAME=value lines ('|') written before them; an input IN(sampler, attachment, LOD bias)
// becomes the sampler's binding line. The output pass draws onto the screen.
#define DEMO_POST_PASSES(DEMO_POST_PASS, IN)                                                                         \
    DEMO_POST_PASS(copy, none, CopyTarget, "copy.frag", "", IN(color, SceneColor, 0) IN(depth, SceneDepth, 0))        \
    /* level 1 of the depth copy: the size of its own target */                                                      \
    DEMO_POST_PASS(ao, ao, AoTarget, "ao.frag", "", IN(depth, CopyDepth, 1))                                         \
    DEMO_POST_PASS(ao_blur_x, post, AoBlurXTarget, "ao_blur.frag", "BLUR_DIRECTION=vec2(1, 0)",                       \
                   IN(ao, AoRaw, 0) IN(depth, CopyDepth, 0))                                                          \
    DEMO_POST_PASS(ao_blur_y, post, AoBlurYTarget, "ao_blur.frag", "BLUR_DIRECTION=vec2(0, 1)",                       \
                   IN(ao, AoBlurredX, 0) IN(depth, CopyDepth, 0))                                                     \
    DEMO_POST_PASS(median, post, MedianTarget, "median.frag", "", IN(color, CopyColor, 0) IN(depth, CopyDepth, 0))    \
    DEMO_POST_PASS(ao_apply, post, AoApplyTarget, "ao_apply.frag", "", IN(ao, AoBlurred, 0) IN(color, MedianColor, 0)) \
    DEMO_POST_PASS(bloom_down_1, post, BloomDown1Target, "bloom_down.frag", "KARIS=true", IN(color, OccludedColor, 0)) \
    DEMO_POST_PASS(bloom_down_2, post, BloomDown2Target, "bloom_down.frag", "KARIS=false", IN(color, BloomDown1, 0))   \
    DEMO_POST_PASS(bloom_down_3, post, BloomDown3Target, "bloom_down.frag", "KARIS=false", IN(color, BloomDown2, 0))   \
    DEMO_POST_PASS(bloom_down_4, post, BloomDown4Target, "bloom_down.frag", "KARIS=false", IN(color, BloomDown3, 0))   \
    DEMO_POST_PASS(bloom_down_5, post, BloomDown5Target, "bloom_down.frag", "KARIS=false", IN(color, BloomDown4, 0))   \
    DEMO_POST_PASS(bloom_down_6, post, BloomDown6Target, "bloom_down.frag", "KARIS=false", IN(color, BloomDown5, 0))   \
    DEMO_POST_PASS(bloom_down_7, post, BloomDown7Target, "bloom_down.frag", "KARIS=false", IN(color, BloomDown6, 0))   \
    DEMO_POST_PASS(bloom_up_6, none, BloomUp6Target, "bloom_up.frag", "", IN(color, BloomDown7, 0))                   \
    DEMO_POST_PASS(bloom_up_5, none, BloomUp5Target, "bloom_up.frag", "ADD_PREVIOUS",                                  \
                   IN(color, BloomDown6, 0) IN(previous, BloomUp6, 0))                                                \
    DEMO_POST_PASS(bloom_up_4, none, BloomUp4Target, "bloom_up.frag", "ADD_PREVIOUS",                                  \
                   IN(color, BloomDown5, 0) IN(previous, BloomUp5, 0))                                                \
    DEMO_POST_PASS(bloom_up_3, none, BloomUp3Target, "bloom_up.frag", "ADD_PREVIOUS",                                  \
                   IN(color, BloomDown4, 0) IN(previous, BloomUp4, 0))                                                \
    DEMO_POST_PASS(bloom_up_2, none, BloomUp2Target, "bloom_up.frag", "ADD_PREVIOUS",                                  \
                   IN(color, BloomDown3, 0) IN(previous, BloomUp3, 0))                                                \
    DEMO_POST_PASS(bloom_up_1, none, BloomUp1Target, "bloom_up.frag", "ADD_PREVIOUS",                                  \
                   IN(color, BloomDown2, 0) IN(previous, BloomUp2, 0))                                                \
    DEMO_POST_PASS(bloom_up_0, none, BloomUp0Target, "bloom_up.frag", "ADD_PREVIOUS",                                  \
                   IN(color, BloomDown1, 0) IN(previous, BloomUp1, 0))                                                \
    DEMO_POST_PASS(bloom_mix, post, BloomMixTarget, "crt_filter.glsl|bloom_mix.frag", "",                              \
                   IN(color, OccludedColor, 0) IN(previous, BloomUp0, 0))                                             \
    DEMO_POST_PASS(godrays, post, GodraysTarget, "godrays.frag", "", IN(color, BloomedColor, 0))                      \
    DEMO_POST_PASS(lens_grade, lens_grade, LensGradeTarget, "lens_grade.frag", "", IN(color, GodraysColor, 0))        \
    DEMO_POST_PASS(hustensaft, post, HustensaftTarget, "hustensaft.frag", "", IN(color, GradedColor, 0))              \
    /* also samples the banner on BannerImageUnit */                                                                  \
    DEMO_POST_PASS(scanlines, post, ScanlinesTarget, "crt_filter.glsl|scanlines.frag", "",                             \
                   IN(color, HustensaftColor, 0))                                                                     \
    DEMO_POST_PASS(output, none, ScreenTarget, "output.frag", "", IN(color, FinishedColor, 0))

namespace pipeline {

// Render targets by name, then ScreenTarget for the output pass.
enum Target : int32_t {
#define DEMO_TARGET_NAME(name, shift, attachments) name,
    DEMO_RENDER_TARGETS(DEMO_TARGET_NAME, )
#undef DEMO_TARGET_NAME
    ScreenTarget
};

// Attachments by name in table order; the position is the unit index (FirstTargetUnit + it).
enum Attachment : int32_t {
#define DEMO_ATTACHMENT_NAME(name, channels, coarsestShift) name,
#define DEMO_TARGET_ATTACHMENTS(name, shift, attachments) attachments
    DEMO_RENDER_TARGETS(DEMO_TARGET_ATTACHMENTS, DEMO_ATTACHMENT_NAME)
#undef DEMO_TARGET_ATTACHMENTS
#undef DEMO_ATTACHMENT_NAME
    AttachmentCount
};

constexpr int32_t unitOf(Attachment a) { return FirstTargetUnit + a; }

// The table's rows as plain values, for the C++ that derives from them.
struct InputRow {
    const char* sampler;  // GLSL name
    Attachment attachment;
    int32_t lodBias;      // whole levels
};

constexpr int32_t MaxPassInputs = 2;

struct PostPassRow {
    const char* program;  // program name: post_shaders::<program>, texts/<program>.frag
    const char* unitSet;  // shared units it carries (cmake/Shaders.cmake)
    Target target;
    const char* pieces;   // '|'-separated files of shaders/post
    const char* defines;  // '|'-separated NAME=value or NAME
    InputRow inputs[MaxPassInputs];

    constexpr int32_t inputCount() const {
        int32_t n = 0;
        while (n < MaxPassInputs && inputs[n].sampler) ++n;
        return n;
    }
};

#define DEMO_INPUT_ROW(sampler, attachment, lodBias) InputRow{#sampler, attachment, lodBias},
#define DEMO_POST_PASS_ROW(program, unitSet, target, pieces, defines, inputs) \
    PostPassRow{#program, #unitSet, target, pieces, defines, {inputs}},
inline constexpr PostPassRow PostPassRows[] = {DEMO_POST_PASSES(DEMO_POST_PASS_ROW, DEMO_INPUT_ROW)};
#undef DEMO_POST_PASS_ROW
#undef DEMO_INPUT_ROW

struct AttachmentRow {
    int32_t channels;       // 1, 2, 3; anything else 4
    int32_t coarsestShift;  // of its mip levels, relative to the full frame; 0 for none
};

inline constexpr AttachmentRow AttachmentRows[] = {
#define DEMO_ATTACHMENT_ROW(name, channels, coarsestShift) AttachmentRow{channels, coarsestShift},
#define DEMO_TARGET_ATTACHMENTS(name, shift, attachments) attachments
    DEMO_RENDER_TARGETS(DEMO_TARGET_ATTACHMENTS, DEMO_ATTACHMENT_ROW)
#undef DEMO_TARGET_ATTACHMENTS
#undef DEMO_ATTACHMENT_ROW
};

struct TargetRow {
    int32_t sizeShift;  // the full frame divided by 2^sizeShift
    int32_t attachmentCount;
};

inline constexpr TargetRow TargetRows[] = {
#define DEMO_ATTACHMENT_ONE(name, channels, coarsestShift) +1
#define DEMO_TARGET_ROW(name, shift, attachments) TargetRow{shift, 0 attachments},
    DEMO_RENDER_TARGETS(DEMO_TARGET_ROW, DEMO_ATTACHMENT_ONE)
#undef DEMO_TARGET_ROW
#undef DEMO_ATTACHMENT_ONE
};

constexpr int32_t TargetCount = ScreenTarget;
constexpr int32_t PostPassCount = sizeof PostPassRows / sizeof PostPassRows[0];

// The first attachment of `target`; the others follow it.
constexpr Attachment firstAttachmentOf(int32_t target) {
    int32_t first = 0;
    for (int32_t t = 0; t < target; ++t) first += TargetRows[t].attachmentCount;
    return static_cast<Attachment>(first);
}

// The target that `a` belongs to.
constexpr int32_t targetOf(Attachment a) {
    int32_t t = 0;
    while (t + 1 < TargetCount && firstAttachmentOf(t + 1) <= a) ++t;
    return t;
}

// The largest size shift of any target or mip level, relative to the full frame.
constexpr int32_t coarsestShift() {
    int32_t shift = 0;
    for (const TargetRow& t : TargetRows) shift = t.sizeShift > shift ? t.sizeShift : shift;
    for (const AttachmentRow& a : AttachmentRows) shift = a.coarsestShift > shift ? a.coarsestShift : shift;
    return shift;
}

constexpr bool fixedUnitsAreDistinctAndBelowTheTargets() {
    constexpr int32_t units[] = {
#define DEMO_FIXED_TEXTURE_UNIT_VALUE(name, unit) unit,
        DEMO_FIXED_TEXTURE_UNITS(DEMO_FIXED_TEXTURE_UNIT_VALUE)
#undef DEMO_FIXED_TEXTURE_UNIT_VALUE
    };
    for (size_t i = 0; i < sizeof units / sizeof units[0]; ++i) {
        if (units[i] <= 0 || units[i] >= FirstTargetUnit) return false;  // unit 0 is the studio's
        for (size_t j = 0; j < i; ++j)
            if (units[i] == units[j]) return false;
    }
    return true;
}

// Pass i draws into target i + 1 and the last one onto the screen, so the frame is drawn in
// table order.
constexpr bool passesDrawInTableOrder() {
    for (int32_t p = 0; p < PostPassCount; ++p)
        if (PostPassRows[p].target != (p + 1 < PostPassCount ? p + 1 : ScreenTarget)) return false;
    return true;
}

// A pass reads attachments of earlier targets only, and a LOD bias only where mip levels are.
constexpr bool passesReadEarlierTargets() {
    for (const PostPassRow& pass : PostPassRows) {
        for (int32_t i = 0; i < pass.inputCount(); ++i) {
            const InputRow& in = pass.inputs[i];
            if (targetOf(in.attachment) >= pass.target) return false;
            const int32_t levels = AttachmentRows[in.attachment].coarsestShift - TargetRows[targetOf(in.attachment)].sizeShift;
            if (in.lodBias < 0 || in.lodBias > (levels > 0 ? levels : 0)) return false;
        }
    }
    return true;
}

static_assert(fixedUnitsAreDistinctAndBelowTheTargets(), "fixed texture units must differ and lie below FirstTargetUnit");
static_assert(FirstTargetUnit + AttachmentCount <= 80, "GL 4.3 guarantees 80 combined texture units");
static_assert(TargetCount == PostPassCount, "the scene's target and one per post pass but the output pass");
static_assert(passesDrawInTableOrder(), "post pass i draws into target i + 1, the last onto the screen");
static_assert(passesReadEarlierTargets(), "a pass reads earlier targets only, with a LOD bias within their levels");

}  // namespace pipeline
