// music_render: renders a music description into the stream the program stores its music as.
#include "tools/music/score.h"
#include "tools/music/synth.h"
#include "tools/music/vorbis_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr const char* Help =
    "usage: music_render <description.txt> <out.bin>\n"
    "\n"
    "Renders a music description (header values and voice lines, see content/music/placeholder.txt)\n"
    "to stereo PCM, encodes it as one Ogg Vorbis stream and writes the stream followed by its\n"
    "length as a little-endian signed 32-bit integer, the layout the demo stores its music in.\n"
    "\n"
    "example: music_render content/music/placeholder.txt build/music.bin\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "music_render: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Help, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(Help, stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return fail(std::string("cannot read '") + argv[1] + "'");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    music::Score score;
    std::string error;
    if (!music::parseScore(text, score, error)) return fail(std::string(argv[1]) + ": " + error);

    std::vector<unsigned char> stream;
    if (!music::encodeVorbis(music::renderScore(score), 2, score.sampleRate, score.quality, stream, error)) {
        return fail(error);
    }
    music::appendStoredLength(stream);

    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    if (!out) return fail(std::string("cannot write '") + argv[2] + "'");
    return 0;
}
