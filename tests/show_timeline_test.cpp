// The show's own timeline against the rows its description fixes: the values that must come out
// at telling times, and which tracks a frame sends.
#include "tests/timeline_test_support.h"
#include "timeline/show_timeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

int32_t showTrack(const char* name) {
    for (int32_t t = 0; t < timeline::show.trackCount; ++t) {
        if (std::strcmp(timeline::showTrackNames[t], name) == 0) return t;
    }
    ADD_FAILURE() << "the show has no track " << name;
    return 0;
}

std::vector<float> showAt(const char* name, int32_t t) {
    RecordingSink sink;
    timeline::evaluateTrack(timeline::show, showTrack(name), t, sink);
    return sink.calls.empty() ? std::vector<float>{} : sink.calls[0].value;
}

TEST(ShowTimeline, TellingRowsShowTheirValues) {
    const float exposureBlendX = 703.0f / 1407.0f;  // halfway through the 208093 … 209500 clip
    struct Case {
        const char* name;
        int32_t t;
        float expected;
    } cases[] = {
        {"camera_exposure_qx_float", 3999, -1000.0f},
        {"camera_exposure_qx_float", 4000, -2.019f},  // 0 … 4000 and 4000 … 68000: the first listed wins
        {"camera_exposure_qx_float", 68000, -4.195f},
        {"camera_exposure_qx_float", 208093, 5.0f},   // the first key at 0 has no predecessor
        {"camera_exposure_qx_float", 208796, (1.0f - exposureBlendX) * 5.0f + exposureBlendX * -5.0f},
        {"camera_exposure_qx_float", 209500, -5.0f},  // virtual tail key: the default
        {"camera_exposure_qx_float", 220001, -5.0f},
        {"post_strobo", 100000, 0.0f},
        {"post_strobo", 100156, 0.5f},
        {"post_strobo", 100312, 1.0f},
        {"post_strobo", 100313, 0.0f},
        {"aman_2D_camera_width_qx_float", 65499, 10.0f},
        {"aman_2D_camera_width_qx_float", 65500, 10.0f},  // lead-in: the default at the clip start
        {"aman_2D_camera_width_qx_float", 66250, 0.632f},
        {"aman_2D_camera_width_qx_float", 68000, 0.632f},
        {"aman_2D_camera_width_qx_float", 68001, 10.0f},
        {"overlay_visible_qx_loves_mirova_qx_bool", 35999, 0.0f},
        {"overlay_visible_qx_loves_mirova_qx_bool", 36000, 1.0f},
        {"overlay_visible_qx_loves_mirova_qx_bool", 60000, 1.0f},
        {"overlay_visible_qx_loves_mirova_qx_bool", 60001, 0.0f},
        {"main_marching_distance", 219000, 200.0f},
    };
    for (const Case& c : cases) {
        std::vector<float> v = showAt(c.name, c.t);
        ASSERT_EQ(v.size(), 1u) << c.name;
        EXPECT_EQ(v[0], c.expected) << c.name << " at " << c.t;
    }
    // The blend leaves the default linearly: (66250 − 65500) / 750 of the way at 65875 is half.
    EXPECT_FLOAT_EQ(showAt("aman_2D_camera_width_qx_float", 65875)[0], 0.5f * 10.0f + 0.5f * 0.632f);
    EXPECT_EQ(showAt("camera_rotation", 0), (std::vector<float>{0, 0, 0, 1}));
}

TEST(ShowTimeline, EachFrameSendsEveryBoundTrackOnceOrOnlyTheDeclaredOnes) {
    int32_t bound = 0;
    for (int32_t t = 0; t < timeline::show.trackCount; ++t) bound += timeline::show.tracks[t].location >= 0;
    EXPECT_EQ(bound, 85);
    RecordingSink all;
    timeline::evaluate(timeline::show, 100156, all);
    EXPECT_EQ(static_cast<int32_t>(all.calls.size()), bound);

    timeline::LocationSet godrays;
    for (int32_t location = 87; location <= 92; ++location) godrays.add(location);
    RecordingSink declared;
    timeline::evaluate(timeline::show, 100156, declared, godrays);
    ASSERT_EQ(declared.calls.size(), 6u);
    for (const auto& call : declared.calls) EXPECT_TRUE(godrays.contains(call.location));
}

}  // namespace
