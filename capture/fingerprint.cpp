/*
 * Chains everything the show is drawn and played from through one running 64-bit hash, each step
 * starting from the result of the one before. The order of the steps is therefore part of the
 * result, and moving one changes the fingerprint of an otherwise equal build.
 */
#include "capture/fingerprint.h"

#include "base/hash.h"
#include "embedded/demo_ibl_shaders.h"
#include "embedded/demo_music.h"
#include "embedded/demo_shaders.h"
#include "render/show_parts.h"

#include <cstdio>

namespace {

uint64_t timelineHash(const timeline::Timeline& t, uint64_t h) {
    // The trackFirst arrays have one entry more than there are tracks, and the last is the total:
    // two tracks with 3 and 2 clips give 0, 3, 5, so 5 clips are hashed.
    const auto n = static_cast<size_t>(t.trackCount);
    const auto clips = static_cast<size_t>(t.trackFirstClip[n]), keys = static_cast<size_t>(t.trackFirstKey[n]),
               values = static_cast<size_t>(t.trackFirstValue[n]);
    h = hash::fnv1a(t.tracks, n * sizeof *t.tracks, h);
    h = hash::fnv1a(t.trackFirstClip, (n + 1) * sizeof *t.trackFirstClip, h);
    h = hash::fnv1a(t.clips, clips * sizeof *t.clips, h);
    h = hash::fnv1a(t.trackFirstKey, (n + 1) * sizeof *t.trackFirstKey, h);
    h = hash::fnv1a(t.keyTimes, keys * sizeof *t.keyTimes, h);
    h = hash::fnv1a(t.keyEaseIn, keys, h);
    h = hash::fnv1a(t.keyEaseOut, keys, h);
    h = hash::fnv1a(t.trackFirstValue, (n + 1) * sizeof *t.trackFirstValue, h);
    return hash::fnv1a(t.values, values * sizeof *t.values, h);
}

}  // namespace

uint64_t programFingerprint(const Show& show) {
    uint64_t h = hash::Start;
    h = hash::text(shaders::fullscreen_triangle_vert.text(), h);
    for (const ShaderPass& pass : showState(show).scenePasses) h = hash::text(pass.source, h);
    for (const ShaderPass& pass : showState(show).postPasses) h = hash::text(pass.source, h);
    h = hash::text(showState(show).irradiancePass.source, h);
    h = hash::text(showState(show).prefilterPass.source, h);
    h = hash::text(ibl_shaders::brdf.text(), h);
    for (const EnvironmentProbe& probe : showState(show).probes) h = hash::text(probe.skySource, h);
    for (const OverlayImage& image : showState(show).images) {
        // The size goes in as well, since a 2 × 8 and a 4 × 4 picture can have the same bytes.
        h = hash::integer(image.width, h);
        h = hash::integer(image.height, h);
        h = hash::fnv1a(image.pixels, static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4, h);
    }
    h = timelineHash(show.timeline(), h);
    return hash::fnv1a(content::music.data, content::music.size, h);
}

std::string fingerprintText(uint64_t fingerprint) {
    // 16 digits and the closing zero; small values are padded, so 255 gives 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(fingerprint));
    return text;
}
