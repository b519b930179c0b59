// picture_compare <folder A> <folder B> <least PSNR in dB>: every PNG picture in A against the
// one of the same name in B. Prints each picture's PSNR over its RGB values (identical pictures
// print "identical") and fails when one is missing, of another size or below the least PSNR.
#include "support/picture_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: picture_compare <folder A> <folder B> <least PSNR in dB>\n", stderr);
        return 2;
    }
    const std::filesystem::path a = argv[1], b = argv[2];
    const double least = std::atof(argv[3]);
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(a, ec))
        if (entry.path().extension() == ".png") names.insert(entry.path().filename().string());
    if (ec || names.empty()) {
        std::fprintf(stderr, "picture_compare: no pictures in %s\n", a.c_str());
        return 1;
    }
    int status = 0;
    for (const std::string& name : names) {
        int32_t wa = 0, ha = 0, wb = 0, hb = 0;
        std::vector<uint8_t> pa, pb;
        std::string error;
        if (!readPng((a / name).string(), wa, ha, pa, error) || !readPng((b / name).string(), wb, hb, pb, error)) {
            std::fprintf(stderr, "picture_compare: %s\n", error.c_str());
            status = 1;
            continue;
        }
        if (wa != wb || ha != hb || pa.size() != pb.size()) {
            std::fprintf(stderr, "picture_compare: %s is %dx%d in one folder and %dx%d in the other\n", name.c_str(), wa, ha, wb, hb);
            status = 1;
            continue;
        }
        double squares = 0;
        for (size_t i = 0; i < pa.size(); ++i) {
            const double d = double(pa[i]) - double(pb[i]);
            squares += d * d;
        }
        if (squares == 0) {
            std::printf("%s: identical\n", name.c_str());
            continue;
        }
        const double psnr = 10 * std::log10(255.0 * 255.0 * double(pa.size()) / squares);
        std::printf("%s: %.1f dB\n", name.c_str(), psnr);
        if (psnr < least) {
            std::fprintf(stderr, "picture_compare: %s differs by more than %.1f dB allows (%.1f dB)\n", name.c_str(), least, psnr);
            status = 1;
        }
    }
    return status;
}
