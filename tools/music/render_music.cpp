// music_render: renders a song description into the stream the program stores its music as, and
// on request the plain Ogg Vorbis file, the PCM as WAV and the table of sections and hits.
#include "tools/music/mixer.h"
#include "tools/music/song.h"
#include "tools/music/song_files.h"
#include "tools/music/vorbis_writer.h"
#include "files/standard_output.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr const char* Help =
    "usage: music_render <song.txt> <out.bin> [--ogg <file>] [--wav <file>] [--cues <file>] [--cues-header <file>]\n"
    "\n"
    "Renders a song description (instruments, patterns, arrangement; see content/music/song.txt and\n"
    "tools/music/song.h) to 44.1 kHz stereo, encodes it as one Ogg Vorbis stream and writes the\n"
    "stream followed by its length as a little-endian signed 32-bit integer, the layout the demo\n"
    "stores its music in. --ogg writes the bare stream, --wav the 16-bit PCM, --cues the section\n"
    "and hit times in MilliBeats as text, --cues-header the same as a C++ header.\n"
    "\n"
    "example: music_render content/music/song.txt build/music.bin --wav build/music.wav\n";

// Prints the message to stderr and answers 1, so main can leave with `return fail(...)`; a
// malformed command line ends with 2 instead.
int fail(const std::string& message) {
    std::fprintf(stderr, "music_render: %s\n", message.c_str());
    return 1;
}

// Replaces the file at `path` with the bytes exactly as given; binary mode keeps line ends
// untranslated. A file that cannot be opened leaves the stream in a failed state, the write then
// does nothing and the answer is false, so opening needs no check of its own.
bool writeFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

}  // namespace

// Checks the whole command line before the costly render, then loads, mixes and encodes in memory.
// Output files are opened only once encoding has succeeded, so a faulty song leaves earlier
// results untouched.
int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        return files::printToStandardOutput("music_render", Help) ? 0 : 1;
    }
    // Two paths plus option pairs make argc odd: 3 without options, 5 with one. An even count
    // means an option lacks its file name.
    if (argc < 3 || argc % 2 == 0) {
        std::fputs(Help, stderr);
        return 2;
    }
    std::string oggPath, wavPath, cuesPath, headerPath;
    // An option given twice keeps its last file; a path left empty means that output is not
    // wanted.
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--ogg") oggPath = argv[i + 1];
        else if (option == "--wav") wavPath = argv[i + 1];
        else if (option == "--cues") cuesPath = argv[i + 1];
        else if (option == "--cues-header") headerPath = argv[i + 1];
        else return fail("unknown option '" + option + "' (see music_render --help)");
    }

    const std::string source = argv[1];
    // Without a slash find_last_of answers npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    const std::string sourceName = source.substr(source.find_last_of('/') + 1);  // no build-machine path in the output
    const auto started = std::chrono::steady_clock::now();
    music::Song song;
    std::string error;
    if (!music::loadSong(argv[1], song, error)) return fail(error);

    music::MixReport report;
    const music::StereoBuffer mix = music::renderSong(song, report);
    const std::vector<float> frames = music::interleaved(mix);
    std::vector<unsigned char> stream;
    if (!music::encodeVorbis(frames, 2, song.sampleRate, song.quality, stream, error)) return fail(error);
    // Taken before any file is written, so the reported time covers loading, mixing and encoding
    // only.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Has to come before appendStoredLength, which extends this same buffer; the bare Ogg file
    // must not carry the trailing length.
    if (!oggPath.empty() && !writeFile(oggPath, stream.data(), stream.size())) return fail("cannot write '" + oggPath + "'");
    if (!wavPath.empty()) {
        // Made from the mix itself rather than from the encoded stream, so it carries no Vorbis
        // loss.
        const std::vector<unsigned char> wav = music::wavFile(music::toPcm16(mix), song.sampleRate);
        if (!writeFile(wavPath, wav.data(), wav.size())) return fail("cannot write '" + wavPath + "'");
    }
    if (!cuesPath.empty()) {
        const std::string text = music::cueTable(song, sourceName);
        if (!writeFile(cuesPath, text.data(), text.size())) return fail("cannot write '" + cuesPath + "'");
    }
    if (!headerPath.empty()) {
        const std::string text = music::cueHeader(song, sourceName);
        if (!writeFile(headerPath, text.data(), text.size())) return fail("cannot write '" + headerPath + "'");
    }
    music::appendStoredLength(stream);
    if (!writeFile(argv[2], stream.data(), stream.size())) return fail(std::string("cannot write '") + argv[2] + "'");

    // The bit rate below is the average over the piece: 1,320,000 bytes for 105.6 s give 100
    // kbit/s.
    const double playSeconds = static_cast<double>(mix.frames()) / song.sampleRate;
    std::printf("music_render: %.1f s of music, %.1f LUFS, %.2f dBTP, %.0f kbit/s, rendered in %.1f s\n", playSeconds,
                report.loudness, report.truePeak, static_cast<double>(stream.size()) * 8.0 / playSeconds / 1000.0, seconds);
    return 0;
}
