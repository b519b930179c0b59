/*
 * Encodes PCM into an Ogg Vorbis stream held in a byte vector, in one pass over the samples. The
 * three header packets go out first, then chunks of audio pass through libvorbis analysis and its
 * bitrate stage into packets, which libogg groups into pages that are appended to the output. A
 * write of zero frames ends the stream and lets the last packets out. A separate step can append
 * the length of the finished bytes, so it has to run after the encoding.
 */
#include "tools/music/vorbis_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace music {
namespace {

void appendPage(const ogg_page& page, std::vector<unsigned char>& out) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

bool encodeVorbis(const std::vector<float>& interleaved, int32_t channelCount, int32_t sampleRate, float quality,
                  std::vector<unsigned char>& ogg, std::string& error) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channelCount, sampleRate, quality) != 0) {
        // libvorbis wants the info cleared even after a refused setup. `ogg` has not been touched
        // yet, so it keeps its old content on this path.
        vorbis_info_clear(&info);
        error = "libvorbisenc refuses " + std::to_string(channelCount) + " channels at " + std::to_string(sampleRate) +
                " Hz with quality " + std::to_string(quality);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);  // fixed serial number: the same input gives the same bytes

    ogg.clear();
    ogg_packet identification, commentHeader, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &commentHeader, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) appendPage(page, ogg);  // audio starts on a fresh page

    // One chunk may complete no block or several, so each level loops until it has nothing left.
    // Pages leave here only when libogg considers them full; the rest waits for the final flush.
    auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) appendPage(page, ogg);
            }
        }
    };
    // The division drops an incomplete last frame: 7 samples in 2 channels make 3 frames.
    const size_t frameCount = interleaved.size() / static_cast<size_t>(channelCount);
    constexpr size_t Chunk = 4096;
    for (size_t done = 0; done < frameCount;) {
        const size_t frames = std::min(Chunk, frameCount - done);
        // libvorbis owns this buffer, one array per channel, and may move it, so it is requested
        // anew for each chunk.
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(frames));
        for (size_t i = 0; i < frames; ++i) {
            for (int32_t c = 0; c < channelCount; ++c) {
                buffer[c][i] = interleaved[(done + i) * static_cast<size_t>(channelCount) + static_cast<size_t>(c)];
            }
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(frames));
        done += frames;
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0);  // end of stream
    drain();
    while (ogg_stream_flush(&stream, &page) != 0) appendPage(page, ogg);

    // Torn down in reverse order of setup, with the info last because the encoder state refers to
    // it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

void appendStoredLength(std::vector<unsigned char>& ogg) {
    // Taken before the first push, so the four length bytes do not count themselves. A size of 300
    // appends 44, 1, 0, 0.
    const auto length = static_cast<uint32_t>(ogg.size());
    for (int shift = 0; shift < 32; shift += 8) ogg.push_back(static_cast<unsigned char>(length >> shift));
}

}  // namespace music
