// image_render: draws the program's built-in pictures from their readable sources.
#include "base/pixel_font.h"
#include "files/read_file.h"
#include "files/standard_output.h"
#include "render/overlay_images.h"
#include "tools/images/canvas.h"
#include "tools/images/picture.h"
#include "tools/images/png_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* Help =
    "usage: image_render <source folder> <pixels out> <png folder>\n"
    "\n"
    "Draws image0.txt ... image3.txt of the source folder (format in content/images/README.md,\n"
    "lettering in its pixel_font.txt) at the sizes of the program's image table\n"
    "(render/overlay_images.h), writes their RGBA8 pixels back to back into <pixels out> and a\n"
    "PNG copy of each (image0.png ...) into <png folder>. A picture on a transparent background\n"
    "must keep every border pixel fully transparent.\n"
    "\n"
    "example: image_render content/images build/overlay_pixels.rgba build/images\n";

struct Row {
    int32_t index, unit, width, height;
};

// Row order is also the order of the pictures in the pixel file, and the sizes follow whatever
// render/overlay_images.h lists.
constexpr Row Table[] = {
#define DEMO_OVERLAY_IMAGE_ROW(index, unit, width, height) {index, unit, width, height},
    DEMO_OVERLAY_IMAGES(DEMO_OVERLAY_IMAGE_ROW)
#undef DEMO_OVERLAY_IMAGE_ROW
};

// Answers exit status 1, so main can report and leave with a single `return fail(...)`.
int fail(const std::string& message) {
    std::fprintf(stderr, "image_render: %s\n", message.c_str());
    return 1;
}

// Prints its own message on failure, so callers just return 1. The limit handed to readFile is 16
// MiB.
bool readText(const std::string& path, std::string& text) {
    std::string reason;
    if (files::readFile(path, size_t{16} << 20, text, reason) == files::ReadOutcome::Read) return true;
    fail("cannot read '" + path + "' (" + reason + ")");
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        return files::printToStandardOutput("image_render", Help) ? 0 : 1;
    }
    // Wrong usage ends with 2 and a failure during the work with 1, so a build script can tell
    // them apart.
    if (argc != 4) {
        std::fputs(Help, stderr);
        return 2;
    }
    const std::string folder = argv[1], pixelsPath = argv[2], pngFolder = argv[3];

    std::string text, error;
    const std::string fontPath = folder + "/pixel_font.txt";
    if (!readText(fontPath, text)) return 1;
    images::PixelFont font;
    if (!images::parsePixelFont(text, font, error)) return fail(fontPath + ": " + error);

    std::vector<uint8_t> all;
    for (const Row& row : Table) {
        const std::string name = "image" + std::to_string(row.index);
        const std::string sourcePath = folder + "/" + name + ".txt";
        if (!readText(sourcePath, text)) return 1;
        images::RenderedPicture picture;
        if (!images::renderPicture(text, font, row.width, row.height, picture, error)) return fail(sourcePath + ": " + error);
        // A sampler that clamps at the edge repeats border pixels outward, so a coloured one would
        // smear beyond the picture. The check precedes writePng, so a rejected picture gets no new
        // PNG.
        if (picture.transparentBackground) {
            std::string at = images::firstOpaqueBorderPixel(picture.rgba, row.width, row.height);
            if (!at.empty()) {
                return fail(sourcePath + ": the drawing reaches the border at pixel " + at +
                            "; on a transparent background every border pixel stays transparent, so move it inward");
            }
        }
        if (!images::writePng(pngFolder + "/" + name + ".png", picture.rgba, row.width, row.height, error)) {
            return fail("cannot write '" + pngFolder + "/" + name + ".png': " + error);
        }
        // Pictures follow each other without header or padding, 4 bytes a pixel: a 10 × 5 picture
        // takes 200 bytes.
        all.insert(all.end(), picture.rgba.begin(), picture.rgba.end());
    }
    // Compares the total with the offset just past the last picture. The pixel file is opened only
    // after this, so any earlier failure leaves an existing one untouched, though PNGs of finished
    // pictures may already be written.
    if (all.size() != overlayImageOffset(OverlayImageCount)) return fail("the pictures do not add up to the image table");

    std::ofstream out(pixelsPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size()));
    // A failed open shows up here too: the stream is then in its failed state and the write does
    // nothing.
    if (!out) return fail("cannot write '" + pixelsPath + "'");
    return 0;
}
