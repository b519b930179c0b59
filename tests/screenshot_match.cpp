// screenshot_match <screenshot.png> <least PSNR in dB> <still.png>...: the screen a run showed
// against the native stills of the beats it may have been showing (its frames lag behind the
// clock by up to a frame's time, and the moment is known only to a fraction of a beat). A
// screenshot a whole multiple of the stills' size is averaged down to it. Prints the PSNR over RGB
// against each still; passes when the best reaches the least PSNR and a black screen would not.
#include "support/picture_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double squares = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        squares += d * d;
    }
    if (squares == 0) return 99.0;
    return 10 * std::log10(255.0 * 255.0 * double(a.size()) / squares);
}

// Box average by a whole factor in both directions.
std::vector<uint8_t> averagedDown(const std::vector<uint8_t>& rgb, int32_t width, int32_t factor) {
    const int32_t w = width / factor, h = int32_t(rgb.size() / 3) / width / factor;
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                int32_t sum = 0;
                for (int32_t dy = 0; dy < factor; ++dy)
                    for (int32_t dx = 0; dx < factor; ++dx)
                        sum += rgb[(size_t(y * factor + dy) * size_t(width) + size_t(x * factor + dx)) * 3 + size_t(c)];
                out[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] = uint8_t((sum + factor * factor / 2) / (factor * factor));
            }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: screenshot_match <screenshot.png> <least PSNR in dB> <still.png>...\n", stderr);
        return 2;
    }
    const double least = std::atof(argv[2]);
    int32_t sw = 0, sh = 0;
    std::vector<uint8_t> shot;
    std::string error;
    if (!readPng(argv[1], sw, sh, shot, error)) {
        std::fprintf(stderr, "screenshot_match: %s\n", error.c_str());
        return 1;
    }
    double best = -1, blackAgainstBest = 0;
    std::string bestName;
    for (int i = 3; i < argc; ++i) {
        int32_t w = 0, h = 0;
        std::vector<uint8_t> still;
        if (!readPng(argv[i], w, h, still, error)) {
            std::fprintf(stderr, "screenshot_match: %s\n", error.c_str());
            return 1;
        }
        if (w <= 0 || h <= 0 || sw % w != 0 || sw / w != sh / h || sh % h != 0) {
            std::fprintf(stderr, "screenshot_match: the screenshot is %dx%d, not a whole multiple of the still's %dx%d\n",
                         sw, sh, w, h);
            return 1;
        }
        const std::vector<uint8_t> seen = averagedDown(shot, sw, sw / w);
        const double p = psnr(seen, still);
        std::printf("%s: %.1f dB\n", argv[i], p);
        if (p > best) {
            best = p;
            bestName = argv[i];
            blackAgainstBest = psnr(std::vector<uint8_t>(still.size(), 0), still);
        }
    }
    std::printf("best: %s at %.1f dB (a black screen: %.1f dB; the least: %.1f dB)\n", bestName.c_str(), best,
                blackAgainstBest, least);
    if (blackAgainstBest >= least) {
        std::fprintf(stderr, "screenshot_match: a black screen would pass against %s; compare at a brighter moment\n",
                     bestName.c_str());
        return 1;
    }
    if (best < least) {
        std::fprintf(stderr, "screenshot_match: the screen matches none of the stills (best %.1f dB, below %.1f dB)\n",
                     best, least);
        return 1;
    }
    return 0;
}
