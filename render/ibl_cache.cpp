/*
 * Saves the drawn lighting maps to one file and loads them back on a later run. A key hashed from
 * the shader sources and settings names the file and is also passed along for its check. Reading
 * and storing walk the probes in the same order, and the payload has no inner headers, so sizes
 * and sequence must agree between the two. A failed read leaves the source as Drawn or Replaced,
 * and the store step changes it only when nothing could be kept.
 */
#include "render/ibl_cache.h"

#include "base/hash.h"

#include "embedded/demo_ibl_shaders.h"
#include "base/cache_entry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr char Magic[8] = {'I', 'B', 'L', 'M', 'A', 'P', 'S', '2'};  // 2: the BRDF table in half floats
// The array has no terminating NUL, so the length has to come from sizeof. The same bytes start
// the key, so a new digit also gives every entry a new file name.
constexpr std::string_view MagicText(Magic, sizeof Magic);

// A probe draws its own maps when it has a sky and shares no earlier probe's.
bool ownsMaps(const EnvironmentProbe& probe) {
    return probe.hasSky() && !(probe.sameSkyAs != nullptr && probe.sameSkyAs->hasSky());
}


// Sums six square faces per level, with the edge halved each time: size 16 with 2 levels is 6 *
// 256 + 6 * 64 = 1920 texels, times CubeTexelBytes.
size_t cubeBytes(int32_t size, int32_t levels) {
    size_t bytes = 0;
    for (int32_t level = 0, s = size; level < levels; ++level, s >>= 1) {
        bytes += 6 * size_t(s) * size_t(s) * CubeTexelBytes;
    }
    return bytes;
}

// The exact length storeIblCache writes and readIblCache expects. A map added to one of them has
// to be counted here too.
size_t payloadBytes(const EnvironmentProbe* probes, int32_t probeCount, const IblSettings& settings) {
    size_t bytes = 0;
    for (int32_t i = 0; i < probeCount; ++i) {
        if (!ownsMaps(probes[i])) continue;
        bytes += cubeBytes(settings.radianceSize, 1) + cubeBytes(settings.irradianceSize, 1) +
                 cubeBytes(settings.specularSize, settings.specularLevels);
    }
    return bytes + size_t(settings.brdfSize) * size_t(settings.brdfSize) * BrdfTexelBytes;
}

// Appends the levels from finest to coarsest, each with its faces in CubeFaces order. The caller
// must have set the pack alignment to 1: a 1-pixel row of three half floats is 6 bytes, which
// alignment 4 would pad to 8, past the space made here. Leaves CubeCreationUnit active with no
// cube bound.
void readCube(const CubeMapTarget& cube, int32_t size, int32_t levels, std::vector<unsigned char>& out) {
    glActiveTexture(GL_TEXTURE0 + CubeCreationUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube.texture);
    for (int32_t level = 0, s = size; level < levels; ++level, s >>= 1) {
        for (const CubeFace& f : CubeFaces) {
            const size_t at = out.size();
            out.resize(at + size_t(s) * size_t(s) * CubeTexelBytes);
            glGetTexImage(f.face, level, GL_RGB, GL_HALF_FLOAT, out.data() + at);
        }
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

// Each hash call continues from the previous result, so order matters as well as content. The
// tiling in settings.work is left out, so changing only that finds the same entry.
uint64_t keyOf(const EnvironmentProbe* probes, int32_t probeCount, const IblSettings& settings) {
    uint64_t key = hash::fnv1a(Magic, sizeof Magic);
    for (int32_t i = 0; i < probeCount; ++i) {
        key = hash::text(probes[i].skySource, key);
        // The sharing of skies decides which probes have bytes in the payload, so it belongs in
        // the key along with the sky sources.
        key = hash::integer(ownsMaps(probes[i]) ? 1 : 0, key);
    }
    key = hash::text(ibl_shaders::irradiance.text(), key);
    key = hash::text(ibl_shaders::prefilter.text(), key);
    key = hash::text(ibl_shaders::brdf.text(), key);
    key = hash::integer(IblDrawingRevision, key);
    for (int32_t value : {settings.radianceSize, settings.irradianceSize, settings.specularSize,
                          settings.specularLevels, settings.irradianceSamples, settings.prefilterSamples,
                          settings.brdfSize, settings.brdfSamples}) {
        key = hash::integer(value, key);
    }
    return key;
}

}  // namespace

std::string iblCacheFolder(const char* programName) {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // Relative is what has no root folder: under wine "/tmp/x" counts as absolute too.
    if (xdg != nullptr && xdg[0] != '\0' && std::filesystem::path(xdg).has_root_directory()) {
        return (std::filesystem::path(xdg) / programName).string();
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return (std::filesystem::path(home) / ".cache" / programName).string();
    const char* local = std::getenv("LOCALAPPDATA");  // Windows sets neither of the above
    if (local != nullptr && local[0] != '\0') return (std::filesystem::path(local) / programName).string();
    return {};
}

const char* iblSourceText(IblSource source) {
    switch (source) {
        case IblSource::Cache: return "read from the cache";
        case IblSource::Drawn: return "drawn and stored";
        case IblSource::Replaced: return "drawn again, replacing a damaged cache entry";
        case IblSource::Unstored: return "drawn, but not stored in the cache";
    }
    return "";
}

std::string iblCacheKey(const EnvironmentProbe* probes, int32_t probeCount, const IblSettings& settings) {
    // Sixteen digits and the NUL. Zero padding keeps the length fixed: key 0xab becomes
    // 00000000000000ab.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(keyOf(probes, probeCount, settings)));
    return text;
}

std::string iblCacheEntry(const std::string& folder, const EnvironmentProbe* probes, int32_t probeCount,
                          const IblSettings& settings) {
    if (folder.empty()) return {};
    return (std::filesystem::path(folder) / ("ibl-" + iblCacheKey(probes, probeCount, settings) + ".bin")).string();
}

// Checks the entry first and touches GL only once it is sound, so a miss leaves probes and brdf as
// they were for the caller to draw.
bool readIblCache(EnvironmentProbe* probes, int32_t probeCount, BrdfLut& brdf, const IblSettings& settings,
                  const std::string& folder, IblSource& source) {
    const uint64_t key = keyOf(probes, probeCount, settings);
    const size_t expected = payloadBytes(probes, probeCount, settings);
    const std::filesystem::path path = iblCacheEntry(folder, probes, probeCount, settings);
    std::string file;  // the entry's payload
    // Without a folder there is nothing to look up, which counts as Missing and so gives Drawn,
    // not Replaced.
    const base::EntryState state =
        folder.empty() ? base::EntryState::Missing : base::readCacheEntry(path, MagicText, key, expected, file);
    if (state != base::EntryState::Sound) {
        source = state == base::EntryState::Damaged ? IblSource::Replaced : IblSource::Drawn;
        return false;
    }
    // Rows in the payload are packed without padding. GL's default of 4 is put back after the last
    // upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(file.data());
    for (int32_t i = 0; i < probeCount; ++i) {
        EnvironmentProbe& probe = probes[i];
        if (!ownsMaps(probe)) continue;
        // Each allocate returns where the next map's bytes begin, so these calls must keep the
        // order in which storeIblCache appends: radiance, irradiance, specular for each owning
        // probe, then the BRDF table.
        data = probe.radiance.allocate(settings.radianceSize, 1, data);
        data = probe.irradiance.allocate(settings.irradianceSize, 1, data);
        data = probe.specular.allocate(settings.specularSize, settings.specularLevels, data);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);  // off the unit for cubes being worked on
        probe.ownsMaps = true;
        probe.radiance.bind();
    }
    brdf.allocate(settings.brdfSize, data);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    source = IblSource::Cache;
    // Marked as recent before the tidying, so that the entry just used is not the one picked as
    // oldest.
    base::touchCacheEntry(path);
    base::tidyCacheFolder(folder, "ibl-", ".bin", CachedEntries);
    return true;
}

// Reads the maps back from GL, so they must be fully drawn and the context current. Failure is
// reported through warning and source only; the maps in GL stay usable.
void storeIblCache(const EnvironmentProbe* probes, int32_t probeCount, const BrdfLut& brdf, const IblSettings& settings,
                   const std::string& folder, IblSource& source, std::string& warning) {
    if (folder.empty()) {
        warning = "none of XDG_CACHE_HOME, HOME and LOCALAPPDATA is set, so the lighting maps are not kept for next time";
        source = IblSource::Unstored;
        return;
    }
    const uint64_t key = keyOf(probes, probeCount, settings);
    const std::filesystem::path path = iblCacheEntry(folder, probes, probeCount, settings);
    std::vector<unsigned char> payload;
    // Reserves the whole payload at once, so the resizes in readCube do not keep reallocating and
    // copying what is already there.
    payload.reserve(payloadBytes(probes, probeCount, settings));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int32_t i = 0; i < probeCount; ++i) {
        const EnvironmentProbe& probe = probes[i];
        if (!ownsMaps(probe)) continue;
        readCube(probe.radiance, settings.radianceSize, 1, payload);
        readCube(probe.irradiance, settings.irradianceSize, 1, payload);
        readCube(probe.specular, settings.specularSize, settings.specularLevels, payload);
    }
    const size_t at = payload.size();
    payload.resize(at + size_t(settings.brdfSize) * size_t(settings.brdfSize) * BrdfTexelBytes);
    glActiveTexture(GL_TEXTURE0 + BrdfUnit);
    glBindTexture(GL_TEXTURE_2D, brdf.texture);
    // Two half floats per texel, written into the space just added at the end of the payload.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RG, GL_HALF_FLOAT, payload.data() + at);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Searches from the back, so the last probe with a sky has its radiance cube bound: with skies
    // in probes 0 and 1 and none in 2, that is probe 1.
    for (int32_t i = probeCount - 1; i >= 0; --i) {
        if (probes[i].hasSky()) {
            probes[i].radiance.bind();  // as precompute leaves it
            break;
        }
    }
    std::string reason;
    // On success source keeps the value it came in with, so Drawn and Replaced stay
    // distinguishable.
    if (base::writeCacheEntry(path, MagicText, key, payload, reason)) {
        base::tidyCacheFolder(folder, "ibl-", ".bin", CachedEntries);
    } else {
        warning = "could not store the lighting maps in " + path.parent_path().string() + " (" + reason +
                  "); they will be drawn again next time";
        source = IblSource::Unstored;
    }
}
