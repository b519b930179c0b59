/*
 * Turns a rendered stereo buffer into interleaved float or 16-bit samples, wraps the 16-bit ones
 * in a WAV image, and lists a song's sections and hits as plain text or as a C++ header.
 * Everything is built and returned in memory; writing to disk is left to the caller. The result of
 * toPcm16 has the layout wavFile expects, two channels with left first. Both cue writers convert
 * beats through the same rounding, so the text and the header agree on every time.
 */
#include "tools/music/song_files.h"

#include <algorithm>
#include <cmath>

namespace music {
namespace {

// Rounds to the nearest thousandth, so beat 2.5 gives 2500 and a third of a beat gives 333. The
// result must fit 32 bits, which holds up to about 2.1 million beats.
int32_t milliBeats(double beat) { return static_cast<int32_t>(std::llround(beat * 1000.0)); }

// Only quotes and backslashes are escaped; the text must hold no line break, which would end the
// literal early.
std::string cppString(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// Lowest byte first whatever the host's byte order, as RIFF wants: 36 in 4 bytes becomes 24 00 00
// 00 (hex). `bytes` may be at most 4, the width of `value`.
void put(std::vector<unsigned char>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

std::vector<float> interleaved(const StereoBuffer& signal) {
    std::vector<float> frames(signal.frames() * 2);
    for (size_t i = 0; i < signal.frames(); ++i) {
        frames[2 * i] = signal.left[i];
        frames[2 * i + 1] = signal.right[i];
    }
    return frames;
}

std::vector<int16_t> toPcm16(const StereoBuffer& signal) {
    std::vector<int16_t> pcm(signal.frames() * 2);
    auto convert = [](float v) {
        // Clamping comes before the conversion because 1.2 would scale to 39320, beyond int16_t.
        // Full scale is 32767 both ways, so -1 gives -32767 and -32768 never occurs.
        return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    };
    for (size_t i = 0; i < signal.frames(); ++i) {
        pcm[2 * i] = convert(signal.left[i]);
        pcm[2 * i + 1] = convert(signal.right[i]);
    }
    return pcm;
}

std::vector<unsigned char> wavFile(const std::vector<int16_t>& interleaved, int32_t sampleRate) {
    const auto dataBytes = static_cast<uint32_t>(interleaved.size() * 2);
    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes);
    for (char c : std::string("RIFF")) out.push_back(static_cast<unsigned char>(c));
    // The RIFF size leaves out its own 8-byte chunk header: 44 - 8 = 36, plus the samples.
    put(out, 36 + dataBytes, 4);
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<unsigned char>(c));
    // Size of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2.
    put(out, 16, 4);
    put(out, 1, 2);  // PCM
    put(out, 2, 2);  // channels
    put(out, static_cast<uint32_t>(sampleRate), 4);
    put(out, static_cast<uint32_t>(sampleRate) * 4, 4);  // bytes per second
    put(out, 4, 2);                                      // bytes per frame
    put(out, 16, 2);                                     // bits per sample
    for (char c : std::string("data")) out.push_back(static_cast<unsigned char>(c));
    put(out, dataBytes, 4);
    for (int16_t v : interleaved) put(out, static_cast<uint16_t>(v), 2);
    return out;
}

std::string cueTable(const Song& song, const std::string& source) {
    std::string text = "# Sections and hits of the soundtrack in MilliBeats, written by music_render from " + source +
                       ".\n#   section <name> <start> <end>\n#   hit <name> <time>\n";
    for (const Cue& c : song.sections) {
        text += "section " + c.name + " " + std::to_string(milliBeats(c.beat)) + " " + std::to_string(milliBeats(c.endBeat)) + "\n";
    }
    for (const Cue& c : song.hits) text += "hit " + c.name + " " + std::to_string(milliBeats(c.beat)) + "\n";
    return text;
}

std::string cueHeader(const Song& song, const std::string& source) {
    std::string text = "// Sections and hits of the soundtrack in MilliBeats, written by music_render from " + source +
                       ".\n#pragma once\n\n#include <cstdint>\n\nnamespace content::music_cues {\n\n"
                       "struct MusicCue {\n    const char* name;\n    int32_t start;  // MilliBeats\n"
                       "    int32_t end;    // MilliBeats; a hit ends where it starts\n};\n\n"
                       "// The song's tempo: the demo clock counts MilliBeats at this many beats per minute.\n"
                       "inline constexpr int32_t BeatsPerMinute = " + std::to_string(static_cast<int32_t>(song.tempo)) + ";\n\n";
    auto table = [&](const char* name, const std::vector<Cue>& cues) {
        text += std::string("inline constexpr MusicCue ") + name + "[] = {\n";
        for (const Cue& c : cues) {
            text += "    {" + cppString(c.name) + ", " + std::to_string(milliBeats(c.beat)) + ", " +
                    std::to_string(milliBeats(c.endBeat)) + "},\n";
        }
        text += "};\n\n";
    };
    // C++ has no arrays of length zero, so an empty list gets no table, and code naming that table
    // then fails to compile.
    if (!song.sections.empty()) table("sections", song.sections);
    if (!song.hits.empty()) table("hits", song.hits);
    return text + "}  // namespace content::music_cues\n";
}

}  // namespace music
