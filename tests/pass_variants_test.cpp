/*
 * Checks that a shader's switch uniforms can be replaced by constants without changing the
 * picture. A small program and a matching timeline drive three stages: reading the switches from
 * the shader text, turning the timeline's values at a time into a bit key, and drawing with a copy
 * of the program whose text is fixed for that key. The tests share the two text constants, so a
 * switch added to one needs its counterpart in the other and new expected keys. The drawing test
 * needs a current GL context.
 */
#include "render/pass_variants.h"

#include "tests/gl_test_support.h"
#include "tests/timeline_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

timeline::FrameValues frameAt(const timeline::Timeline& timeline, int32_t t) {
    timeline::FrameValues frame;
    timeline::evaluateFrame(timeline, t, frame);
    return frame;
}

// Three switches of three kinds, and a uniform that is none.
const char* const Program = R"(#version 430
layout(location = 94) uniform bool post_scanlines;
layout(location = 82) uniform float post_strobo;
layout(location = 71) uniform vec2 post_hustensaft_offset_qx_vec2;
layout(location = 0) uniform vec2 res;
layout(location = 0) out vec4 out_color;
void main() {
    out_color = vec4(post_scanlines ? 1. : .5, post_strobo, post_hustensaft_offset_qx_vec2);
    if (post_strobo != 0) out_color.x += 2.;
}
)";

// Scanlines from 1000 to 2000, a strobe ramp over 1500 … 1600, an offset from 3000 on.
const char* const Switches = R"(
param post_scanlines Bool 94 = 0
  clip 1000 2000 Step
    key 0 1
param post_strobo Float 82 = 0
  clip 1500 1600 Linear
    key 50 1
param post_hustensaft_offset_qx_vec2 Vec2 71 = 0 0
  clip 3000 4000 Step
    key 0 0.25 0
)";

// Counts newline characters, so text after the last newline does not count as a line.
size_t lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(PassVariants, FixedTextMakesConstantsOfTheSwitchesAtTheirValuesOnTheirOwnLines) {
    const SwitchSet set = switchesOf(Program);
    ASSERT_EQ(set.count, 3);
    EXPECT_EQ(std::string(set.entries[0].name), "post_scanlines");
    EXPECT_TRUE(set.entries[0].truth);
    EXPECT_EQ(set.entries[2].location, 71);
    EXPECT_FALSE(set.entries[2].truth);

    struct Case {
        // Bit i belongs to entries[i], in the order the program declares its switches: bit 0 is
        // scanlines, bit 1 strobo, bit 2 the offset.
        uint32_t key;  // scanlines, strobo, offset
        const char* scanlines;
        const char* strobo;
        const char* offset;
    };
    const Case cases[] = {
        {0b000, "const bool post_scanlines = false;", "const float post_strobo = float(0);",
         "const vec2 post_hustensaft_offset_qx_vec2 = vec2(0);"},
        {0b001, "const bool post_scanlines = true;", "const float post_strobo = float(0);",
         "const vec2 post_hustensaft_offset_qx_vec2 = vec2(0);"},
        // A number that is on stays a uniform: only its resting value is known.
        {0b110, "const bool post_scanlines = false;", "layout(location = 82) uniform float post_strobo;",
         "layout(location = 71) uniform vec2 post_hustensaft_offset_qx_vec2;"},
    };
    for (const Case& c : cases) {
        const std::string text = fixedText(Program, set, c.key);
        // A replaced declaration has to stay on its own line, so the count of newlines must not
        // change with the key.
        EXPECT_EQ(lines(text), lines(Program)) << c.key;
        for (const char* line : {c.scanlines, c.strobo, c.offset}) EXPECT_NE(text.find(line), std::string::npos) << line;
        EXPECT_NE(text.find("layout(location = 0) uniform vec2 res;"), std::string::npos) << "not a switch";
    }
}

TEST(PassVariants, KeysFollowTheTimelineAndTheReachedOnesAreListedOnceLongestHeldFirst) {
    SmallTimeline tl(Switches);
    const timeline::Timeline view = tl.flat.view();
    const SwitchSet set = switchesOf(Program);
    const struct {
        int32_t t;
        // At 1550 both the scanlines clip (1000 to 2000) and the strobe ramp (1500 to 1600) are
        // active, hence 0b011. At 500 all three rest at zero.
        uint32_t key;
    } cases[] = {{500, 0b000}, {1200, 0b001}, {1550, 0b011}, {3500, 0b100}};
    for (const auto& c : cases) {
        EXPECT_EQ(switchKey(view, set, c.t), c.key) << c.t;
        EXPECT_EQ(switchKey(frameAt(view, c.t), set), c.key) << "from the frame's values at " << c.t;
    }
    // Key 0b000 adds up three stretches of 1000 each (from 0, 2000 and 4000), which puts it ahead
    // of the offset's single 1000.
    const std::vector<uint32_t> keys = reachedKeys(view, set, 0, 5000, 10, [](int32_t) { return true; });
    // Held for 3000, 1000, 900 and 100 MilliBeats.
    EXPECT_EQ(keys, (std::vector<uint32_t>{0b000, 0b100, 0b001, 0b011}));
    // The filter leaves out times before 2500, so the scanlines and strobe keys vanish. What
    // remains is 1500 for 0b000 and 1000 for 0b100.
    const std::vector<uint32_t> late = reachedKeys(view, set, 0, 5000, 10, [](int32_t t) { return t >= 2500; });
    EXPECT_EQ(late, (std::vector<uint32_t>{0b000, 0b100}));
}

TEST(PassVariants, AFixedCopyDrawsWhatTheProgramWithUniformsDraws) {
    SmallTimeline tl(Switches);
    const timeline::Timeline view = tl.flat.view();
    ShaderPass base(Program, 0, nullptr, "switches.frag");
    std::string diagnostic;
    ASSERT_TRUE(base.compile(diagnostic)) << diagnostic;
    PassVariants variants;
    variants.switches = switchesOf(Program);
    // Every key the timeline reaches but the strobe's.
    ASSERT_TRUE(variants.build(base, {0b000, 0b001, 0b100}, diagnostic)) << diagnostic;
    FloatTarget target(4, 4);
    target.create();
    for (int32_t t : {500, 1200, 1550, 3500}) {
        const timeline::FrameValues frame = frameAt(view, t);
        base.draw(target.width, target.height, t, &frame);
        // The expected pixel is read before the chosen copy draws into the same target and
        // overwrites it.
        const auto want = target.pixel(1, 1);
        const ShaderPass& chosen = variants.choose(base, frame, false);
        EXPECT_EQ(&chosen == &base, t == 1550) << "no copy for the strobe, so the program itself at " << t;
        chosen.draw(target.width, target.height, t, &frame);
        EXPECT_EQ(target.pixel(1, 1), want) << "at " << t;
    }
    EXPECT_EQ(&variants.choose(base, frameAt(view, -1), false), &base) << "no time, no values";

    // On demand the missing copy is made, once.
    const ShaderPass& made = variants.choose(base, frameAt(view, 1550), true);
    // With true as its last argument, choose builds the copy for key 0b011. The next call must
    // return that same object, so the three built copies grow to four and no further.
    EXPECT_NE(&made, &base);
    EXPECT_EQ(&variants.choose(base, frameAt(view, 1550), true), &made);
    EXPECT_EQ(variants.variants.size(), 4u);

    // Copies of another text are not used.
    ShaderPass other = base;
    // Key 0b001 has a copy already, so only the differing source text can make choose fall back to
    // the pass it was given. The string is a named variable because other.source points into it.
    const std::string otherText = std::string(Program) + "\n";
    other.source = otherText.c_str();
    EXPECT_EQ(&variants.choose(other, frameAt(view, 1200), false), &other);

    variants.release();
    base.release();
    target.release();
}

}  // namespace
