// show_stills: the show at chosen beats. By default the scene alone: evaluates every track of
// the built-in timeline at the time, picks the scene from the scene schedule and draws it with
// those values (stand-in lighting maps and pictures, no post chain), tone-mapped x / (1 + x).
// With --frame, the whole frame pipeline as the demo draws it (small lighting maps, the real
// pictures), read back from the sRGB screen. Optionally joins the stills into a sheet.
#include "host/graphics.h"
#include "platform/platform.h"
#include "render/show_parts.h"
#include "render/shader_pass.h"
#include "support/picture_file.h"
#include "support/scene_drawing.h"
#include "support/scene_stand_ins.h"
#include "timeline/evaluate.h"
#include "timeline/scene_schedule.h"
#include "timeline/show_timeline.h"
#include "timeline/source.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The options have to come between the height and the first time, in either order, because the
// parser stops looking for them at the first argument that is not one.
const char* const Usage =
    "usage: show_stills <folder> <width> <height> [--frame] [--sheet <columns>] <time>...\n"
    "\n"
    "Draws the show's scene at each time (MilliBeats, or beats as 70b) with every animated\n"
    "parameter at its timeline value into <folder>/show_<MilliBeats>.png (six digits); with\n"
    "--frame, the whole frame through the post chain into <folder>/frame_<MilliBeats>.png; with\n"
    "--sheet, also <folder>/sheet.png, the stills in rows of <columns>.\n"
    "\n"
    "example: show_stills /tmp/stills 320 180 --frame --sheet 3 10b 40b 66b 70b 100b 140b 180b 200b 212b\n";

// Keeps the components of the latest value sent and ignores the location, which is enough because
// each instance listens to a single track. It stays empty when nothing is sent.
struct Recorder final : timeline::UniformSink {
    std::vector<float> value;
    void send(int32_t, int32_t count, const float* components) override { value.assign(components, components + count); }
};

// Evaluates the tracks one at a time and pairs each value with its track's name, so the scene is
// set up by parameter name rather than by uniform location. Tracks with a negative location are
// left out.
Settings showSettings(int32_t t) {
    Settings settings;
    for (int32_t track = 0; track < timeline::show.trackCount; ++track) {
        if (timeline::show.tracks[track].location < 0) continue;
        // A fresh recorder for each track, so that one that sends nothing yields zeros and not the
        // value of the track before it.
        Recorder recorder;
        timeline::evaluateTrack(timeline::show, track, t, recorder);
        Setting setting{timeline::showTrackNames[track], {}};
        // Copies at most four components; a narrower value, such as a single float, leaves the
        // others as the empty braces set them.
        for (size_t i = 0; i < recorder.value.size() && i < 4; ++i) setting.value[i] = recorder.value[i];
        settings.push_back(setting);
    }
    return settings;
}

// Zero-padded MilliBeats, so that the files sort in time order.
std::string stillName(const char* kind, int32_t t) {
    // The longest name, "/frame_" with an eleven-character number and ".png", takes 23 bytes with
    // its terminator. 70000 as a "show" still gives "/show_070000.png".
    char name[32];
    std::snprintf(name, sizeof name, "/%s_%06d.png", kind, static_cast<int>(t));
    return name;
}

// Expects tightly packed RGB rows, top row first. Written paths go to stdout and errors to stderr,
// so stdout can be read as the list of files.
bool writeStill(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgb) {
    std::string error;
    if (!writePng(path, width, height, 3, rgb.data(), error)) {
        std::fprintf(stderr, "show_stills: %s\n", error.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

// Needs columns above zero, since it divides by it; both callers check that first. Each still must
// hold width * height * 3 bytes.
bool writeSheet(const std::string& folder, int32_t width, int32_t height, int32_t columns,
                const std::vector<std::vector<uint8_t>>& stills) {
    // Rounds up, so that a partly filled last row counts: with 3 columns, 9 stills take 3 rows and
    // 10 take 4.
    const int32_t rows = (static_cast<int32_t>(stills.size()) + columns - 1) / columns;
    // The gaps lie only between stills, not around the edge: 3 columns and 3 rows of 320 x 180
    // make 968 x 548.
    const int32_t gap = 4, sheetWidth = columns * width + (columns - 1) * gap, sheetHeight = rows * height + (rows - 1) * gap;
    // The dark grey remains visible in the gaps and in the empty places of the last row.
    std::vector<uint8_t> sheet(static_cast<size_t>(sheetWidth * sheetHeight * 3), 40);
    for (size_t i = 0; i < stills.size(); ++i) {
        // The remainder is taken before the multiplication. Still 4 in 3 columns of 320 x 180 is
        // column 1, row 1, so its corner is at (324, 184).
        const int32_t x0 = static_cast<int32_t>(i) % columns * (width + gap), y0 = static_cast<int32_t>(i) / columns * (height + gap);
        // Here x counts bytes, not pixels, which is why only the pixel offset is multiplied by 3.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width * 3; ++x)
                sheet[static_cast<size_t>(((y0 + y) * sheetWidth + x0) * 3 + x)] = stills[i][static_cast<size_t>(y * width * 3 + x)];
    }
    return writeStill(folder + "/sheet.png", sheetWidth, sheetHeight, sheet);
}

// The whole frame pipeline at each time, read back from the screen (rows top-down, RGB).
int drawFrames(const std::string& folder, int32_t width, int32_t height, const std::vector<int32_t>& times, int32_t columns) {
    std::string diagnostic;
    const IblSettings ibl = quickIblSettings();  // the stills are for looking at the animation, not the lighting
    Show show;
    std::string noCache;
    if (!show.load({width, height, ibl, platform::screenFramebuffer()}, "", noCache, diagnostic)) {
        std::fprintf(stderr, "show_stills: %s\n", diagnostic.c_str());
        return 1;
    }
    int status = 0;
    std::vector<std::vector<uint8_t>> stills;
    std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4));
    for (int32_t t : times) {
        show.drawFrame(sceneAt(t), t, t);
        // Bound anew for each still, so that the read does not depend on which framebuffer drawing
        // the frame left bound.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, platform::screenFramebuffer());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<uint8_t> rgb(static_cast<size_t>(width * height * 3));
        // glReadPixels returns the bottom row first, so the rows are flipped here: at height 180,
        // picture row 0 comes from row 179. Alpha is dropped.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                for (int32_t c = 0; c < 3; ++c)
                    rgb[static_cast<size_t>((y * width + x) * 3 + c)] = rgba[static_cast<size_t>(((height - 1 - y) * width + x) * 4 + c)];
        // A failed write makes the exit status 1, but the remaining times are still drawn. The
        // write comes before the move below, which empties rgb.
        if (!writeStill(folder + stillName("frame", t), width, height, rgb)) status = 1;
        stills.push_back(std::move(rgb));
    }
    if (columns > 0 && !writeSheet(folder, width, height, columns, stills)) status = 1;
    // The GL objects are released while the context still exists; main closes the platform after
    // this returns.
    show.release();
    return status;
}

}  // namespace

// Exits with 2 for a wrong command line, 1 when graphics, shaders, loading or writing fail, and 0
// otherwise.
int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs(Usage, argc == 2 ? stdout : stderr);
        return 2;
    }
    const std::string folder = argv[1];
    // atoi gives 0 for text that does not start with a number, so the check below refuses that
    // too.
    const int32_t width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    if (width <= 0 || height <= 0) {
        std::fputs("show_stills: width and height must be positive numbers of pixels.\n", stderr);
        return 2;
    }
    int first = 4;
    int32_t columns = 0;
    bool wholeFrame = false;
    // Ends at the first argument that is not an option. A --sheet without anything after it also
    // ends the loop and is then read as a time.
    for (; first < argc; ++first) {
        const std::string arg = argv[first];
        if (arg == "--frame") {
            wholeFrame = true;
        } else if (arg == "--sheet" && first + 1 < argc) {
            // Steps over the value as well. A value that is not a number gives 0, which means no
            // sheet.
            columns = std::atoi(argv[++first]);
        } else {
            break;
        }
    }
    std::vector<int32_t> times;
    // Every time is parsed before any window opens, so a mistyped one stops the run before
    // anything is drawn.
    for (int i = first; i < argc; ++i) {
        int32_t t = 0;
        if (!timeline_source::parseTime(argv[i], t)) {
            std::fprintf(stderr, "show_stills: '%s' is not a time; give MilliBeats (4000) or beats (4b).\n", argv[i]);
            return 2;
        }
        times.push_back(t);
    }
    std::string error;
    // Whole frames are read back from the screen, which must then have the full size; single
    // scenes go to a target of their own, so a small window will do.
    if (!openGraphics(wholeFrame ? width : 64, wholeFrame ? height : 64, false, error)) {
        std::fprintf(stderr, "show_stills: %s\n", error.c_str());
        return 1;
    }
    // Which driver draws: the stills of a second GL implementation are compared with llvmpipe's.
    std::fprintf(stderr, "show_stills: drawing with %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    if (wholeFrame) {
        const int status = drawFrames(folder, width, height, times, columns);
        platform::close();
        return status;
    }
    // This show is never loaded: it only supplies the scene passes, whose copies are compiled and
    // released here.
    Show show;
    std::array<ShaderPass, SceneCount> passes = showState(show).scenePasses;  // copies of the show's own, by scene number
    for (ShaderPass& pass : passes)
        if (!pass.compile(error)) {
            std::fprintf(stderr, "show_stills: %s\n", error.c_str());
            return 1;
        }
    SceneTextures textures;
    textures.create(bannerPicture(), wordsPicture(), titleCardPicture());
    // The reference pictures sample the stand-in cube faces each on its own.
    glDisable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Float texels keep values above 1 for the tone mapping to compress: 1 becomes 0.5 and 3
    // becomes 0.75.
    FloatTarget target(width, height, FloatTarget::ColourAndDepth);
    target.create();

    int status = 0;
    std::vector<std::vector<uint8_t>> stills;
    for (int32_t t : times) {
        const Settings settings = showSettings(t);
        drawScene(passes[indexOf(sceneAt(t))], target, settings);
        // The one target serves all times, so each picture has to be read before the next scene is
        // drawn.
        stills.push_back(toneMapped(target.read(), width, height));
        if (!writeStill(folder + stillName("show", t), width, height, stills.back())) status = 1;
    }
    if (columns > 0 && !writeSheet(folder, width, height, columns, stills)) status = 1;
    target.release();
    textures.release();
    for (ShaderPass& pass : passes) pass.release();
    platform::close();
    return status;
}
