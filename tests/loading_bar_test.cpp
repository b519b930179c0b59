// The loading bar: its progress sums and the pixels it lights at the show's full size.
#include "host/driver.h"
#include "host/loading_bar.h"

#include "gl/gl.h"
#include "tests/gl_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The bar after loading, step by step as the driver draws it.
float progressAfterLoading(int32_t& steps) {
    const Show show;
    float progress = 0.0f;
    // Reset here because the caller's count is an output: it holds the exact integer total that
    // the rounded float sum is checked against.
    steps = 0;
    for (const LoadingStep& step : LoadingSteps) {
        for (int32_t i = 0; i < loadingRuns(step, show); ++i) {
            // One addition per run, not one per loading step, so the float picks up rounding at
            // each run.
            progress = advanceProgress(progress, step.barSteps);
            steps += step.barSteps;
        }
    }
    return progress;
}

TEST(LoadingBar, ProgressSumsInFloatByTheStepNearestAFortyFirst) {
    EXPECT_EQ(ProgressStep, 0.024390243f);
    int32_t steps = 0;
    const float loaded = progressAfterLoading(steps);
    // Loading and the three warm-up draws fill the 41 steps.
    EXPECT_EQ(steps + 3, 41);
    // 38 steps are done at this point, so the sum is near 38 / 41 = 0.92683.
    EXPECT_NEAR(loaded, steps / 41.0, 1e-6);
    float progress = loaded;
    for (int32_t frame = 0; frame < 3; ++frame) progress = advanceProgress(progress, 1);
    // The tolerance is below the spacing of floats just under 1 (about 6e-8), so a change in how
    // the sum rounds can fail this.
    EXPECT_NEAR(progress, 0.9999996, 5e-8) << "the float sums fall just short of 1 at the third warm-up draw";
    EXPECT_LT(progress, 1.0f);
    // 1279.5 / 1280 is the centre of the last column, 1279.
    EXPECT_LT(1279.5f / 1280.0f, progress) << "which already lights every column";
    // Frames 3 to 179 bring the total to 38 + 180 = 218 steps, and 218 / 41 = 5.317.
    for (int32_t frame = 3; frame < 180; ++frame) progress = advanceProgress(progress, 1);
    EXPECT_NEAR(progress, 5.317, 1e-3) << "never clamped";
}

TEST(LoadingBar, LightsTheColumnsBelowProgressInRows324To395Only) {
    std::string diagnostic;
    ShaderPass loadingBar = loadingBarPass();
    ASSERT_TRUE(loadingBar.compile(diagnostic)) << diagnostic;
    FloatTarget screen(1280, 720);
    screen.create();

    int32_t steps = 0;
    float thirdWarmUpDraw = progressAfterLoading(steps);
    for (int32_t frame = 0; frame < 3; ++frame) thirdWarmUpDraw = advanceProgress(thirdWarmUpDraw, 1);
    struct Case {
        float progress;
        int32_t columns;  // lit from column 0
    } const cases[] = {{0.0f, 0}, {0.5f, 640}, {thirdWarmUpDraw, 1280}, {1.5f, 1280}, {5.317f, 1280}};
    for (const Case& c : cases) {
        screen.bind();
        drawLoadingBar(loadingBar, c.progress, 1280, 720);
        const auto pixels = screen.read();
        // Mismatches are counted so that a bad draw gives one failure per case instead of one per
        // pixel.
        int32_t wrong = 0;
        for (int32_t y = 0; y < 720; ++y) {
            for (int32_t x = 0; x < 1280; ++x) {
                // The band is symmetric about the middle (719 - 324 = 395), so the check holds
                // whichever end row 0 is at.
                const bool lit = y >= 324 && y <= 395 && x < c.columns;
                const auto& p = pixels[static_cast<size_t>(y * 1280 + x)];
                // Exact comparison: a blended edge or a tint counts as wrong. Alpha is not
                // checked.
                if (p[0] != (lit ? 1.0f : 0.0f) || p[1] != p[0] || p[2] != p[0]) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "progress " << c.progress << ": the band of rows 324 to 395, columns 0 to "
                            << c.columns - 1;
    }
    screen.release();
    loadingBar.release();
}

}  // namespace
