// The three scene programs drawn on their own, with stand-in lighting maps and pictures and chosen
// parameter values: the promises of the 2-D mode, the title card, the fog, the overlays and the
// figure's voxels, and reference pictures of the representative views.
#include "embedded/demo_scene_shaders.h"
#include "render/shader_pass.h"
#include "tests/gl_test_support.h"
#include "support/picture_file.h"
#include "support/post_rig.h"
#include "support/scene_stand_ins.h"
#include "support/scene_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

using enum Scene;

class Scenes : public testing::Test {
protected:
    static void SetUpTestSuite() {
        passes = std::make_unique<std::array<ShaderPass, 3>>(std::array<ShaderPass, 3>{
            ShaderPass{scene_shaders::figure.text(), 0, nullptr, scene_shaders::figure.name},
            ShaderPass{scene_shaders::title_card.text(), 0, nullptr, scene_shaders::title_card.name},
            ShaderPass{scene_shaders::lattice.text(), 0, nullptr, scene_shaders::lattice.name},
        });
        for (ShaderPass& pass : *passes) {
            std::string diagnostic;
            ASSERT_TRUE(pass.compile(diagnostic)) << diagnostic;
        }
        textures.create(bannerPicture(), wordsPicture(), titleCardPicture());
        // The reference pictures sample the stand-in cube faces each on its own.
        glDisable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    }
    static void TearDownTestSuite() {
        textures.release();
        for (ShaderPass& pass : *passes) pass.release();
        passes.reset();
    }

    struct Drawn {
        std::vector<std::array<float, 4>> color;
        std::vector<float> depth;
    };

    static Drawn draw(Scene scene, int32_t width, int32_t height, const Settings& settings) {
        FloatTarget target(width, height, FloatTarget::ColourAndDepth);
        target.create();
        const std::vector<std::string> unknown = drawScene((*passes)[indexOf(scene)], target, settings);
        EXPECT_TRUE(unknown.empty()) << "the program does not use " << unknown.front();
        Drawn drawn{target.read(), target.readDepth()};
        target.release();
        return drawn;
    }

    static std::unique_ptr<std::array<ShaderPass, 3>> passes;
    static SceneTextures textures;
};

std::unique_ptr<std::array<ShaderPass, 3>> Scenes::passes;
SceneTextures Scenes::textures;

// Puts a stand-in picture back on its unit after a test bound its own there.
void rebind(int32_t unit, GLuint texture) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    glActiveTexture(GL_TEXTURE0);
}

Settings viewSettings(const char* name) {
    for (const SceneView& view : representativeViews())
        if (std::string(name) == view.name) return view.settings;
    ADD_FAILURE() << "no view " << name;
    return {};
}

TEST_F(Scenes, TheSideBarsOf2DModeStayBlackWhateverTheExposure) {
    constexpr int32_t W = 64, H = 36;
    for (Scene scene : {Figure, Lattice}) {
        for (float exposure : {0.f, 8.f}) {
            Settings settings = overridden(viewSettings(scene == Figure ? "figure_solo" : "lattice_inside"),
                                     {{"aman_2D_mode_qx_bool", {1}}, {"camera_exposure_qx_float", {exposure}}});
            const Drawn drawn = draw(scene, W, H, settings);
            int32_t lit = 0;
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x) {
                    const auto& c = drawn.color[static_cast<size_t>(y * W + x)];
                    const bool bar = std::fabs((static_cast<float>(x) + .5f) / W * 2 - 1) > .75f;
                    if (bar) {
                        ASSERT_EQ(c[0] + c[1] + c[2], 0.f) << "scene " << static_cast<int>(scene) << ", exposure " << exposure << ", bar pixel " << x;
                    } else if (c[0] + c[1] + c[2] > 0) {
                        ++lit;
                    }
                }
            EXPECT_EQ(lit, H * (W / 2 + W / 4)) << "every pixel of the 4:3 area shows something, scene " << static_cast<int>(scene);
        }
    }
}

// At 640 × 360 the banner is 12 pixels high for its 16 texel rows, so a font pixel (two texel
// rows) comes out one or two pixel rows high; a white stroke one row high is, to the firefly filter
// that follows the scene, a spark. Fixture: one white stroke of one font pixel across the banner
// (texel rows 1-2) over its black shadow (rows 3-4), placed as the show places the banner. Every
// pixel row of the stroke that the scene draws must come through the filter as drawn.
TEST_F(Scenes, TheBannersStrokesOneFontPixelHighComeThroughTheFireflyFilterAt640x360) {
    Picture picture = bannerPicture();
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x) {
            uint8_t* p = &picture.rgba[static_cast<size_t>((y * picture.width + x) * 4)];
            const bool inside = x >= 1 && x < picture.width - 1;
            const uint8_t white = inside && (y == 1 || y == 2) ? 255 : 0, opaque = inside && y >= 1 && y <= 4 ? 255 : 0;
            p[0] = p[1] = p[2] = white;
            p[3] = opaque;
        }
    const GLuint texture = bindPicture(BannerImageUnit, picture);
    constexpr int32_t W = 640, H = 360;
    constexpr float Exposure = -4;  // with no floor and no sun: a dark stage under the banner, as in the show
    const Settings settings = overridden(viewSettings("figure_solo"), {{"camera_exposure_qx_float", {Exposure}},
                                                                       {"overlay_visible_qx_loves_mirova_qx_bool", {1}},
                                                                       {"overlay_offset_x", {0}},
                                                                       {"overlay_offset_y", {-0.85f}},
                                                                       {"overlay_scale", {1}},
                                                                       {"main_ground_plane_enabled_qx_bool", {0}},
                                                                       {"sky_sun_enabled_qx_bool", {0}}});
    const Drawn scene = draw(Figure, W, H, settings);

    std::vector<Rgba> depth;
    for (float d : scene.depth) depth.push_back({d, 0, 0, 1});
    const PostPassEntry& entry = postPass("median");
    ShaderPass median{nullptr, 0, nullptr, ""};
    std::string diagnostic;
    ASSERT_TRUE(compilePostPass(entry, median, diagnostic)) << diagnostic;
    ASSERT_EQ(entry.inputs.size(), 2u);
    RigTexture colourIn{FirstTargetUnit + entry.inputs[0].unitIndex, W, H};
    RigTexture depthIn{FirstTargetUnit + entry.inputs[1].unitIndex, W, H};
    colourIn.create(scene.color);
    depthIn.create(depth);
    RigTexture out{FirstTargetUnit + entry.unitIndex, W, H};
    out.create();
    drawPostPass(median, out);
    const std::vector<Rgba> filtered = out.read();

    // The stroke's rows: the banner's own white (10, under the exposure) along the middle.
    const float white = 10 * std::exp2(Exposure);
    int32_t strokeRows = 0;
    for (int32_t y = 0; y < H; ++y) {
        int32_t drawn = 0, kept = 0;
        for (int32_t x = W / 4; x < 3 * W / 4; ++x) {
            const size_t i = static_cast<size_t>(y * W + x);
            if (scene.depth[i] != 0 || std::fabs(scene.color[i][1] - white) > 1e-4f) continue;
            ++drawn;
            kept += filtered[i][1] == scene.color[i][1] ? 1 : 0;
        }
        if (drawn == 0) continue;
        ++strokeRows;
        EXPECT_EQ(drawn, W / 2) << "the stroke runs along the whole row " << y;
        EXPECT_EQ(kept, drawn) << "row " << y << " of the stroke after the firefly filter";
    }
    EXPECT_EQ(strokeRows, 1) << "at this size the fixture's stroke is one pixel row high";
    colourIn.release();
    depthIn.release();
    out.release();
    median.release();
    glDeleteTextures(1, &texture);
    rebind(BannerImageUnit, textures.names[4]);
}

// The title card on a small target, drawn from a small card so pixels and texels line up.
class TitleCardTest : public Scenes {
protected:
    // Square, so the aspect factor is 1 and every pixel centre lands exactly on a texel centre.
    static constexpr int32_t W = 32, H = 32;

    void SetUp() override {
        card = Picture{W, H, std::vector<uint8_t>(static_cast<size_t>(W * H * 4))};
        for (int32_t y = 1; y < H - 1; ++y)
            for (int32_t x = 1; x < W - 1; ++x) {
                uint8_t* p = &card.rgba[static_cast<size_t>((y * W + x) * 4)];
                const uint8_t alphas[5] = {255, 0, 51, 1, 200};
                p[0] = static_cast<uint8_t>(x * 8);
                p[1] = static_cast<uint8_t>(y * 14);
                p[2] = static_cast<uint8_t>(255 - x * 5);
                p[3] = alphas[(x + y) % 5];
                if (p[3] == 0) p[0] = p[1] = p[2] = 0;  // transparent pixels are black
            }
        texture = bindPicture(4, card);
    }
    void TearDown() override {
        glDeleteTextures(1, &texture);
        rebind(4, textures.names[6]);
    }
    static Settings placed(float x, float y, float scale, float brightness, float exposure) {
        return {{"overlay_offset_x", {x}},
                {"overlay_offset_y", {y}},
                {"overlay_scale", {scale}},
                {"overlay_brightness", {brightness}},
                {"camera_exposure_qx_float", {exposure}}};
    }

    Picture card;
    GLuint texture = 0;
};

TEST_F(TitleCardTest, FullScreenItIsTheCardColourTimesAlphaWithDepth0UnderEveryVisiblePixel) {
    const Drawn drawn = draw(TitleCard, W, H, placed(0, 0, 1, 1, 0));
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const uint8_t* p = &card.rgba[static_cast<size_t>(((H - 1 - y) * W + x) * 4)];  // the card's top row is at the top
            const size_t i = static_cast<size_t>(y * W + x);
            for (size_t c = 0; c < 3; ++c)
                ASSERT_NEAR(drawn.color[i][c], p[c] / 255.f * (p[3] / 255.f), 1e-5f) << x << ", " << y << ", channel " << c;
            ASSERT_EQ(drawn.depth[i], p[3] > 0 ? 0.f : 1000.f) << x << ", " << y << ", alpha " << int(p[3]);
        }
}

TEST_F(TitleCardTest, BrightnessAndExposureScaleTheColour) {
    const Drawn plain = draw(TitleCard, W, H, placed(0, 0, 1, 1, 0));
    const Drawn bright = draw(TitleCard, W, H, placed(0, 0, 1, 1.5f, 2));
    for (size_t i = 0; i < plain.color.size(); ++i)
        for (size_t c = 0; c < 3; ++c) ASSERT_NEAR(bright.color[i][c], plain.color[i][c] * 6, 1e-5f) << i;
}

TEST_F(TitleCardTest, ScaledAndOffsetTheCardCoversItsPlaceAndLeavesBlackAndFarDepthElsewhere) {
    // An opaque card inside its transparent border, half size, its top left corner at a quarter of
    // the width from the left and at three eighths of the height from the top.
    for (int32_t y = 1; y < H - 1; ++y)
        for (int32_t x = 1; x < W - 1; ++x) card.rgba[static_cast<size_t>((y * W + x) * 4 + 3)] = 255;
    glDeleteTextures(1, &texture);
    texture = bindPicture(4, card);
    const Drawn drawn = draw(TitleCard, W, H, placed(.25f, -.375f, .5f, 1, 0));
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const float fx = (static_cast<float>(x) + .5f) / W, fromTop = 1 - (static_cast<float>(y) + .5f) / H;
            const float margin = 2.f / W;  // the border texel and the filter
            const bool inside = fx > .25f + margin && fx < .75f - margin && fromTop > .375f + margin && fromTop < .875f - margin;
            const bool outside = fx < .25f || fx > .75f || fromTop < .375f || fromTop > .875f;
            const size_t i = static_cast<size_t>(y * W + x);
            if (inside) {
                EXPECT_EQ(drawn.depth[i], 0.f) << x << ", " << y;
            }
            if (outside) {
                EXPECT_EQ(drawn.depth[i], 1000.f) << x << ", " << y;
                EXPECT_EQ(drawn.color[i][0] + drawn.color[i][1] + drawn.color[i][2], 0.f) << x << ", " << y;
            }
        }
}

TEST_F(Scenes, ALatticeRayThatHitsNothingShowsTheFogTimesLightnessAndExposure) {
    const float lightness = .3f, exposure = -2;
    // In free space between the figure and the tube walls, with a far limit nearer than anything.
    Settings settings = overridden(viewSettings("lattice_inside"), {{"camera_position", {-5, 0, 0}},
                                                             {"main_marching_distance", {.5f}},
                                                             {"matrix_fog_lightnesss_qx_float", {lightness}},
                                                             {"camera_exposure_qx_float", {exposure}}});
    const Drawn drawn = draw(Lattice, 16, 9, settings);
    const float fog[3] = {0.46474117f, 0.96581465f, 0.72991890f};
    for (size_t i = 0; i < drawn.color.size(); ++i) {
        for (size_t c = 0; c < 3; ++c) {
            const float want = fog[c] * 1000 * lightness * std::exp2(exposure);
            ASSERT_NEAR(drawn.color[i][c], want, want * 1e-6f) << "pixel " << i << ", channel " << c;
        }
        ASSERT_EQ(drawn.depth[i], .5f) << "a miss has the far limit as its depth";
    }
}

TEST_F(Scenes, TheWordsAppearOneByOneUnderTheStrobeFlash) {
    // 160 × 90 over the 1280 × 720 picture: each pixel centre lies half way between 2 × 2 texels.
    constexpr int32_t W = 160, H = 90;
    const Picture words = wordsPicture();
    auto texelsAre = [&](int32_t x, int32_t y, auto&& test) {
        for (int32_t ty : {715 - 8 * y, 716 - 8 * y})
            for (int32_t tx : {8 * x + 3, 8 * x + 4})
                if (!test(&words.rgba[static_cast<size_t>((ty * words.width + tx) * 4)])) return false;
        return true;
    };
    const Settings base = overridden(viewSettings("lattice_outside"), {{"camera_exposure_qx_float", {0}}, {"overlay_brightness", {1.5f}}});
    const Drawn plain = draw(Lattice, W, H, base);

    struct Case {
        float visible, strobe;
    };
    for (Case c : {Case{.5f, .5f}, Case{1, 2}, Case{2, 1.2f}, Case{3, .9f}, Case{3, .2f}}) {
        const Drawn drawn = draw(Lattice, W, H,
                                 overridden(base, {{"overlay_visible_are_you_ready_qx_float", {c.visible}},
                                             {"overlay_strobo_qx_float", {c.strobe}}}));
        const float s = c.strobe - std::floor(c.strobe);
        const float t = std::clamp((s - .33f) / (.66f - .33f), 0.f, 1.f), flash = t * t * (3 - 2 * t);
        int32_t wordPixels = 0;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const size_t i = static_cast<size_t>(y * W + x);
                const bool top = y >= H / 2, left = x < W / 2;
                const bool shown = (c.visible >= 1 && top && left) || (c.visible >= 2 && top) || c.visible >= 3;
                const bool white = texelsAre(x, y, [](const uint8_t* p) { return p[0] == 255 && p[3] == 255; });
                const bool clear = texelsAre(x, y, [](const uint8_t* p) { return p[3] == 0; });
                const std::string where = "visible " + std::to_string(c.visible) + ", strobe " + std::to_string(c.strobe) +
                                          ", pixel " + std::to_string(x) + ", " + std::to_string(y);
                if (shown && white) {
                    ++wordPixels;
                    // inverted white is black, turning back to white with the flash
                    const float want = (s > 0 ? flash : 1) * 1.5f;
                    for (size_t k = 0; k < 3; ++k) ASSERT_NEAR(drawn.color[i][k], want, 1e-3f) << where;
                    ASSERT_EQ(drawn.depth[i], 0.f) << where;
                } else if (!shown || clear) {
                    for (size_t k = 0; k < 3; ++k) {
                        const float want = plain.color[i][k] * (1 - flash) + 100 * flash;
                        ASSERT_NEAR(drawn.color[i][k], want, 1e-4f * std::max(want, 1.f)) << where;
                    }
                    ASSERT_EQ(drawn.depth[i], plain.depth[i]) << where;
                }
            }
        if (c.visible >= 1) {
            EXPECT_GT(wordPixels, 100) << "visible " << c.visible;
        }
    }
}

TEST_F(Scenes, BannerPixelsOfAlphaZeroLeaveColourAndDepthUntouched) {
    // A banner opaque white in its first 16 columns (border excluded), transparent elsewhere, scaled
    // by 15: the opaque part covers the upper left quarter of the screen.
    Picture picture = bannerPicture();
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x) {
            const bool opaque = x >= 1 && x < 16 && y >= 1 && y < picture.height - 1;
            for (int32_t c = 0; c < 4; ++c) picture.rgba[static_cast<size_t>((y * picture.width + x) * 4 + c)] = opaque ? 255 : 0;
        }
    const GLuint texture = bindPicture(2, picture);
    constexpr int32_t W = 48, H = 27;
    const float exposure = -1;
    const Settings off = overridden(viewSettings("figure_solo"), {{"camera_exposure_qx_float", {exposure}}});
    const Settings on = overridden(off, {{"overlay_visible_qx_loves_mirova_qx_bool", {1}}, {"overlay_scale", {15}}});
    const Drawn without = draw(Figure, W, H, off);
    const Drawn banner = draw(Figure, W, H, on);
    int32_t covered = 0, untouched = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // texel coordinates of the pixel centre: x over 480 / 15 texels, y over 16 · 30 / 15
            const float u = (static_cast<float>(x) + .5f) / W * 32, v = (1 - (static_cast<float>(y) + .5f) / H) * 32;
            const size_t i = static_cast<size_t>(y * W + x);
            if (u > 2 && u < 15 && v > 2 && v < 14) {
                ++covered;
                EXPECT_EQ(banner.depth[i], 0.f) << x << ", " << y;
                for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(banner.color[i][c], 10 * std::exp2(exposure), 1e-4f) << x << ", " << y;
            } else if (u > 16.5f || v > 16.5f) {
                ++untouched;
                EXPECT_EQ(banner.depth[i], without.depth[i]) << x << ", " << y;
                for (size_t c = 0; c < 3; ++c) EXPECT_EQ(banner.color[i][c], without.color[i][c]) << x << ", " << y;
            }
        }
    EXPECT_GT(covered, 100);
    EXPECT_GT(untouched, 500);
    glDeleteTextures(1, &texture);
    rebind(2, textures.names[4]);
}

// The single figure seen flat in 2-D mode, four pixels per voxel: which voxels it fills.
class FigureVoxels : public Scenes {
protected:
    static constexpr int32_t W = 128, H = 80;
    static constexpr int32_t FirstColumn = -3, LastColumn = 14, Rows = 16;

    // Voxel (c, r) centre → world (.1 c + .05, .1 r + .05) → pixel (41 + 4c, 9 + 4r) and its
    // right and upper neighbours, each .0125 from the centre.
    static std::map<std::pair<int, int>, bool> voxels(std::initializer_list<Setting> more) {
        const Settings settings = overridden(viewSettings("figure_2d"), {{"aman_2D_camera_width_qx_float", {1.6f}},
                                                                   {"camera_position", {.6f, 1.4f, 5}},
                                                                   {"main_ground_plane_enabled_qx_bool", {0}},
                                                                   {"aman_jump_h_qx_float", {0}},
                                                                   {"overlay_visible_qx_loves_mirova_qx_bool", {0}},
                                                                   {"aman_color_qx_color", {1, 0, 0}}});
        const Drawn drawn = draw(Figure, W, H, overridden(settings, more));
        std::map<std::pair<int, int>, bool> filled;
        for (int r = 0; r < Rows; ++r)
            for (int c = FirstColumn; c <= LastColumn; ++c) {
                // the background is the flat sky or floor, both with a strong green
                const auto& p = drawn.color[static_cast<size_t>((9 + 4 * r) * W + 41 + 4 * c)];
                filled[{c, r}] = p[1] < .1f;
            }
        return filled;
    }
    static std::string row(const std::map<std::pair<int, int>, bool>& filled, int r) {
        std::string text;
        for (int c = FirstColumn; c <= LastColumn; ++c) text += filled.at({c, r}) ? '#' : '.';
        return text;
    }
};

TEST_F(FigureVoxels, RowSixHoldsTheMiddleBarOfTheHandFlags) {
    struct Case {
        bool left, right;
        const char* row6;  // columns -3 to 14
    };
    const Case cases[] = {
        {true, true, "....###########..."},    // bar 1..10, the raised right leg in 11
        {true, false, "....#############."},   // bar 1..12, the lowered right arm in 13
        {false, true, ".##############..."},   // bar -2..10, the raised right leg in 11
        {false, false, ".################."},  // the 15-voxel bar -2..12, the lowered right arm in 13
    };
    for (const Case& c : cases) {
        const auto filled = voxels({{"aman_hand_up_left", {float(c.left)}}, {"aman_hand_up_right", {float(c.right)}}});
        EXPECT_EQ(row(filled, 6), c.row6) << "left " << (c.left ? "up" : "down") << ", right " << (c.right ? "up" : "down");
    }
}

TEST_F(FigureVoxels, ACutOf15Point9LeavesOnlyTheTopRow) {
    const auto filled = voxels({{"aman_hand_up_left", {0}}, {"aman_hand_up_right", {0}}, {"aman_cut_h_qx_float", {15.9f}}});
    for (int r = 0; r < 15; ++r) EXPECT_EQ(row(filled, r), "..................") << "row " << r;
    EXPECT_EQ(row(filled, 15), "......######......") << "the head top, columns 3 to 8";
}

// Reference pictures of the representative views at 160 × 90, tone-mapped to 8 bits. Rewrite them
// with DEMO_WRITE_SCENE_REFERENCES=1 after a change that is meant to alter a scene.
TEST_F(Scenes, RepresentativeViewsMatchTheirReferencePictures) {
    constexpr int32_t W = 160, H = 90;
    // llvmpipe on another processor may round a few pixels differently, and a silhouette pixel
    // may then flip between hit and miss: at most 0.5 % of the pixels may differ by more than 3
    // levels in a channel.
    constexpr int32_t Loose = 3;
    const bool rewrite = std::getenv("DEMO_WRITE_SCENE_REFERENCES") != nullptr;
    for (const SceneView& view : representativeViews()) {
        const Drawn drawn = draw(view.scene, W, H, view.settings);
        const std::vector<uint8_t> got = toneMapped(drawn.color, W, H);
        const std::string path = std::string(DEMO_SOURCE_DIR) + "/tests/scene_references/" + view.name + ".png";
        std::string error;
        if (rewrite) {
            EXPECT_TRUE(writePng(path, W, H, 3, got.data(), error)) << error;
            continue;
        }
        int32_t width = 0, height = 0;
        std::vector<uint8_t> want;
        ASSERT_TRUE(readPng(path, width, height, want, error)) << error;
        ASSERT_EQ(width, W);
        ASSERT_EQ(height, H);
        int32_t loose = 0;
        for (size_t i = 0; i < got.size(); i += 3) {
            int32_t d = 0;
            for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(int32_t{got[i + c]} - int32_t{want[i + c]}));
            loose += d > Loose;
        }
        EXPECT_LE(loose, W * H / 200) << view.name << ": pixels off by more than " << Loose << " levels";
    }
}

}  // namespace
