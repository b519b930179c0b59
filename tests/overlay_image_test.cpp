#include "render/overlay_images.h"

#include "embedded/demo_overlay_pixels.h"
#include "gl/gl.h"
#include "render/shader_pass.h"
#include "tests/gl_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

std::array<OverlayImage, OverlayImageCount> overlayImages = overlayImagesOfTable();

struct Rgba {
    int r, g, b, a;
};

Rgba pixelOf(const OverlayImage& image, int32_t x, int32_t y) {
    const unsigned char* p = image.pixels + (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(OverlayImages, PixelsLieBackToBackInTableOrder) {
    EXPECT_EQ(content::overlay_pixels.size, size_t{8427520});
    const unsigned char* next = content::overlay_pixels.data;
    for (const OverlayImage& image : overlayImages) {
        EXPECT_EQ(image.pixels, next) << "image on unit " << image.unit;
        next += static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
    }
}

// What clamped, filtered sampling relies on: a transparent pixel carries no colour into its
// neighbours, and images 1 to 3 end in transparent pixels on every side.
TEST(OverlayImages, TransparentPixelsAreBlackAndImages1To3HaveTransparentBorders) {
    for (int32_t index = 0; index < OverlayImageCount; ++index) {
        const OverlayImage& image = overlayImages[index];
        int32_t opaqueWhite = 0;
        for (int32_t y = 0; y < image.height; ++y) {
            for (int32_t x = 0; x < image.width; ++x) {
                Rgba p = pixelOf(image, x, y);
                if (p.a == 0) {
                    ASSERT_EQ(p.r + p.g + p.b, 0) << "image " << index << " pixel " << x << "," << y;
                }
                bool border = x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1;
                if (index > 0 && border) {
                    ASSERT_EQ(p.a, 0) << "image " << index << " border pixel " << x << "," << y;
                }
                opaqueWhite += p.a == 255 && p.r + p.g + p.b == 3 * 255 ? 1 : 0;
            }
        }
        EXPECT_GT(opaqueWhite, 0) << "image " << index << " shows nothing white";
    }
}

// Image 0 is opaque except for one small square that is fully transparent.
TEST(OverlayImages, Image0IsOpaqueBesideOneSmallTransparentSquare) {
    const OverlayImage& image = overlayImages[0];
    int32_t x0 = image.width, y0 = image.height, x1 = -1, y1 = -1, notOpaque = 0;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            Rgba p = pixelOf(image, x, y);
            if (p.a == 255) continue;
            ASSERT_EQ(p.a, 0) << "pixel " << x << "," << y << " is neither opaque nor fully transparent";
            ++notOpaque;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    }
    const int32_t side = x1 - x0 + 1;
    ASSERT_GT(notOpaque, 0);
    EXPECT_EQ(y1 - y0 + 1, side) << "not a square";
    EXPECT_EQ(notOpaque, side * side) << "the transparent pixels do not fill their square";
    EXPECT_LE(side, 64) << "not small";
}

// The Lattice scene shows "ARE" from the top-left quarter, "YOU" from the top-right quarter and
// "READY?!" from the bottom half: each word shows and none reaches into another's part.
TEST(OverlayImages, Image3KeepsEachWordInsideItsPart) {
    const OverlayImage& image = overlayImages[3];
    const int32_t midX = image.width / 2, midY = image.height / 2;
    for (int32_t x = 0; x < image.width; ++x) {
        ASSERT_EQ(pixelOf(image, x, midY - 1).a + pixelOf(image, x, midY).a, 0) << "a word crosses row " << midY;
    }
    for (int32_t y = 0; y < midY; ++y) {
        ASSERT_EQ(pixelOf(image, midX - 1, y).a + pixelOf(image, midX, y).a, 0) << "a word crosses column " << midX;
    }
    auto showsWhite = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                Rgba p = pixelOf(image, x, y);
                if (p.a == 255 && p.r == 255) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(showsWhite(0, 0, midX, midY)) << "ARE";
    EXPECT_TRUE(showsWhite(midX, 0, image.width, midY)) << "YOU";
    EXPECT_TRUE(showsWhite(0, midY, image.width, image.height)) << "READY?!";
}

// The four images uploaded in table order, as during loading, and released at the end.
class UploadedOverlayImages : public testing::Test {
protected:
    static void SetUpTestSuite() {
        for (OverlayImage& image : overlayImages) image.upload();
        glActiveTexture(GL_TEXTURE0);  // the test's own targets bind there, away from the images
    }
    static void TearDownTestSuite() {
        for (OverlayImage& image : overlayImages) image.release();
    }
};

TEST_F(UploadedOverlayImages, EachStaysBoundOnItsUnitWithTheStoredRowsFromRow0) {
    for (const OverlayImage& image : overlayImages) {
        SCOPED_TRACE("image on unit " + std::to_string(image.unit));
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + image.unit));
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        ASSERT_NE(image.texture, 0u);
        EXPECT_EQ(static_cast<GLuint>(bound), image.texture) << "a later upload moved it off its unit";

        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(width, image.width);
        EXPECT_EQ(height, image.height);
        for (GLenum parameter : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
            GLfloat value = 0;
            glGetTexParameterfv(GL_TEXTURE_2D, parameter, &value);
            EXPECT_EQ(value, static_cast<GLfloat>(GL_CLAMP_TO_EDGE));
        }
        for (GLenum parameter : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) {
            GLfloat value = 0;
            glGetTexParameterfv(GL_TEXTURE_2D, parameter, &value);
            EXPECT_EQ(value, static_cast<GLfloat>(GL_LINEAR)) << "one level, so no mipmap filter";
        }

        // Texture row t holds stored row t: the top of the picture is row 0, the bottom in GL.
        std::vector<unsigned char> texels(static_cast<size_t>(image.width * image.height) * 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        EXPECT_TRUE(std::equal(texels.begin(), texels.end(), image.pixels));
    }
    glActiveTexture(GL_TEXTURE0);
}

// A sampler that turns y around (1 - y), as the scenes and the banner pass do, shows the banner
// upright in GL's window coordinates, whose rows count from the bottom.
TEST_F(UploadedOverlayImages, SamplingWithFlippedYShowsThePictureUpright) {
    const OverlayImage& banner = overlayImages[1];
    const std::string source = "#version 430\nlayout(location = 0) uniform vec2 res;\nlayout(binding = " +
                               std::to_string(banner.unit) + R"() uniform sampler2D banner;
out vec4 out_color;
void main() {
    vec2 uv = gl_FragCoord.xy / res;
    out_color = texture(banner, vec2(uv.x, 1.0 - uv.y));
}
)";
    ShaderPass pass(source.c_str(), 0, nullptr, "upright.frag");
    std::string diagnostic;
    ASSERT_TRUE(pass.compile(diagnostic)) << diagnostic;
    FloatTarget target(banner.width, banner.height);
    target.create();
    pass.draw(target.width, target.height, -1);
    const auto shown = target.read();
    for (int32_t windowRow = 0; windowRow < target.height; ++windowRow) {
        const int32_t pictureRow = banner.height - 1 - windowRow;  // rows of the picture count from the top
        for (int32_t x = 0; x < target.width; ++x) {
            Rgba expected = pixelOf(banner, x, pictureRow);
            const auto& got = shown[static_cast<size_t>(windowRow * target.width + x)];
            ASSERT_NEAR(got[3] * 255.0f, static_cast<float>(expected.a), 0.01f) << "window pixel " << x << "," << windowRow;
            ASSERT_NEAR(got[0] * 255.0f, static_cast<float>(expected.r), 0.01f) << "window pixel " << x << "," << windowRow;
        }
    }
    target.release();
    pass.release();
}

// Clamped to the edge, a picture shifted or scaled down shows transparent black beyond its
// borders: every column of the target samples one point outside 0..1, every row one image.
TEST_F(UploadedOverlayImages, SamplingOutsideImages1To3GivesTransparentBlack) {
    std::string source = "#version 430\n";
    for (int32_t index = 1; index < OverlayImageCount; ++index) {
        source += "layout(binding = " + std::to_string(overlayImages[index].unit) + ") uniform sampler2D image" +
                  std::to_string(index) + ";\n";
    }
    source += R"(out vec4 out_color;
const vec2 outside[8] = vec2[](vec2(-0.5, 0.5), vec2(1.5, 0.5), vec2(0.5, -0.5), vec2(0.5, 1.5),
                               vec2(-3.0, -3.0), vec2(4.0, 4.0), vec2(-0.001, 0.999), vec2(1.001, 0.001));
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec2 uv = outside[p.x];
    out_color = p.y == 0 ? texture(image1, uv) : p.y == 1 ? texture(image2, uv) : texture(image3, uv);
}
)";
    ShaderPass pass(source.c_str(), 0, nullptr, "outside.frag");
    std::string diagnostic;
    ASSERT_TRUE(pass.compile(diagnostic)) << diagnostic;
    FloatTarget target(8, OverlayImageCount - 1);
    target.create();
    pass.draw(target.width, target.height, -1);
    const auto shown = target.read();
    for (int32_t row = 0; row < target.height; ++row) {
        for (int32_t column = 0; column < target.width; ++column) {
            const auto& got = shown[static_cast<size_t>(row * target.width + column)];
            EXPECT_EQ(got, (std::array<float, 4>{0, 0, 0, 0})) << "image " << row + 1 << ", point " << column;
        }
    }
    target.release();
    pass.release();
}

}  // namespace
