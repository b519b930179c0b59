#include "render/ibl_cache.h"

#include "base/hash.h"

#include "embedded/demo_ibl_shaders.h"
#include "files/new_file.h"
#include "files/read_file.h"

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
constexpr size_t HeaderSize = sizeof Magic + 8 + 8;  // magic, key, payload length
constexpr size_t TrailerSize = 8;                    // checksum of the payload
// A temporary file this old is left over whoever wrote it: writing an entry takes seconds.
constexpr auto StaleTemporaryAge = std::chrono::hours(1);

uint64_t fnv1a(const void* data, size_t size, uint64_t h = hash::Start) { return hash::fnv1a(data, size, h); }
uint64_t hashText(const char* text, uint64_t h) { return hash::text(text, h); }
uint64_t hashInt(int32_t value, uint64_t h) { return hash::integer(value, h); }

void putU64(std::vector<unsigned char>& out, size_t at, uint64_t value) {
    for (int i = 0; i < 8; ++i) out[at + static_cast<size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

uint64_t getU64(const std::string& in, size_t at) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= uint64_t{static_cast<unsigned char>(in[at + static_cast<size_t>(i)])} << (8 * i);
    return value;
}

// A probe draws its own maps when it has a sky and shares no earlier probe's.
bool ownsMaps(const EnvironmentProbe& probe) {
    return probe.hasSky() && !(probe.sameSkyAs != nullptr && probe.sameSkyAs->hasSky());
}

constexpr size_t CubeTexelBytes = 3 * sizeof(uint16_t);  // RGB half floats
constexpr size_t BrdfTexelBytes = 2 * sizeof(uint16_t);  // RG half floats

size_t cubeBytes(int32_t size, int32_t levels) {
    size_t bytes = 0;
    for (int32_t level = 0, s = size; level < levels; ++level, s >>= 1) {
        bytes += 6 * size_t(s) * size_t(s) * CubeTexelBytes;
    }
    return bytes;
}

size_t payloadBytes(const EnvironmentProbe* probes, int32_t probeCount, const IblSettings& settings) {
    size_t bytes = 0;
    for (int32_t i = 0; i < probeCount; ++i) {
        if (!ownsMaps(probes[i])) continue;
        bytes += cubeBytes(settings.radianceSize, 1) + cubeBytes(settings.irradianceSize, 1) +
                 cubeBytes(settings.specularSize, settings.specularLevels);
    }
    return bytes + size_t(settings.brdfSize) * size_t(settings.brdfSize) * BrdfTexelBytes;
}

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

enum class EntryState { Missing, Damaged, Sound };

// Reads the entry whole and checks its kind, size, header, length and checksum; `file` keeps the
// bytes. Nothing beyond the expected size is ever read.
EntryState readEntry(const std::filesystem::path& path, uint64_t key, size_t expectedPayload, std::string& file) {
    std::string reason;
    switch (files::readFile(path, HeaderSize + expectedPayload + TrailerSize, file, reason)) {
    case files::ReadOutcome::Read: break;
    case files::ReadOutcome::Missing: return EntryState::Missing;
    default: return EntryState::Damaged;
    }
    if (file.size() != HeaderSize + expectedPayload + TrailerSize) return EntryState::Damaged;
    if (std::memcmp(file.data(), Magic, sizeof Magic) != 0) return EntryState::Damaged;
    if (getU64(file, sizeof Magic) != key || getU64(file, sizeof Magic + 8) != expectedPayload) {
        return EntryState::Damaged;
    }
    const uint64_t checksum = fnv1a(file.data() + HeaderSize, expectedPayload);
    return checksum == getU64(file, HeaderSize + expectedPayload) ? EntryState::Sound : EntryState::Damaged;
}

bool writeEntry(const std::filesystem::path& path, uint64_t key, std::vector<unsigned char>& payload,
                std::string& warning) {
    std::vector<unsigned char> header(HeaderSize), trailer(TrailerSize);
    std::memcpy(header.data(), Magic, sizeof Magic);
    putU64(header, sizeof Magic, key);
    putU64(header, sizeof Magic + 8, payload.size());
    putU64(trailer, 0, fnv1a(payload.data(), payload.size()));

    std::error_code failure;
    std::filesystem::create_directories(path.parent_path(), failure);
    // Whatever stands in the entry's place (a folder, a FIFO, a link to a device) goes: the maps
    // were drawn to replace it, and the new entry must be a file of its own.
    const std::filesystem::file_status present = std::filesystem::symlink_status(path, failure);
    if (std::filesystem::exists(present) && !std::filesystem::is_regular_file(present)) {
        std::filesystem::remove_all(path, failure);
    }
    files::NewFile file;
    std::string reason;
    if (!files::openNewFile(path, file, reason) || !files::writeToNewFile(file, header.data(), header.size(), reason) ||
        !files::writeToNewFile(file, payload.data(), payload.size(), reason) ||
        !files::writeToNewFile(file, trailer.data(), trailer.size(), reason) || !files::commitNewFile(file, reason)) {
        files::discardNewFile(file);
        warning = "could not store the lighting maps in " + path.parent_path().string() + " (" + reason +
                  "); they will be drawn again next time";
        return false;
    }
    return true;
}

// Marks an entry as just used, so that tidying keeps it.
void touch(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), ignored);
}

// Keeps the CachedEntries most recently used entries and removes the others, and removes the
// temporary files of writers that are gone. Other files in the folder are left alone.
void tidyFolder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code failure;
    std::vector<std::pair<fs::file_time_type, fs::path>> entries;
    const fs::file_time_type now = fs::file_time_type::clock::now();
    for (auto it = fs::directory_iterator(folder, failure); !failure && it != fs::directory_iterator();
         it.increment(failure)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("ibl-", 0) != 0) continue;
        std::error_code ignored;
        const fs::file_time_type time = it->last_write_time(ignored);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0) {
            entries.emplace_back(time, it->path());
        } else if (const long owner = files::temporaryFileOwner(name);
                   owner >= 0 && (!files::processRunning(owner) || now - time > StaleTemporaryAge)) {
            fs::remove_all(it->path(), ignored);
        }
    }
    if (entries.size() <= size_t(CachedEntries)) return;
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = size_t(CachedEntries); i < entries.size(); ++i) fs::remove_all(entries[i].second, failure);
}

uint64_t keyOf(const EnvironmentProbe* probes, int32_t probeCount, const IblSettings& settings) {
    uint64_t hash = fnv1a(Magic, sizeof Magic);
    for (int32_t i = 0; i < probeCount; ++i) {
        hash = hashText(probes[i].skySource, hash);
        hash = hashInt(ownsMaps(probes[i]) ? 1 : 0, hash);
    }
    hash = hashText(ibl_shaders::irradiance.text(), hash);
    hash = hashText(ibl_shaders::prefilter.text(), hash);
    hash = hashText(ibl_shaders::brdf.text(), hash);
    hash = hashInt(IblDrawingRevision, hash);
    for (int32_t value : {settings.radianceSize, settings.irradianceSize, settings.specularSize,
                          settings.specularLevels, settings.irradianceSamples, settings.prefilterSamples,
                          settings.brdfSize, settings.brdfSamples}) {
        hash = hashInt(value, hash);
    }
    return hash;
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

bool loadOrPrecomputeIbl(EnvironmentProbe* probes, int32_t probeCount, BrdfLut& brdf,
                         const ShaderPass& irradiancePass, const ShaderPass& prefilterPass,
                         const IblSettings& settings, const std::string& folder, IblSource& source,
                         std::string& warning, std::string& diagnostic) {
    warning.clear();
    diagnostic.clear();
    const uint64_t key = keyOf(probes, probeCount, settings);
    const size_t expected = payloadBytes(probes, probeCount, settings);
    const std::filesystem::path path = iblCacheEntry(folder, probes, probeCount, settings);

    std::string file;
    const EntryState state = folder.empty() ? EntryState::Missing : readEntry(path, key, expected, file);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (state == EntryState::Sound) {
        const unsigned char* data = reinterpret_cast<const unsigned char*>(file.data()) + HeaderSize;
        for (int32_t i = 0; i < probeCount; ++i) {
            EnvironmentProbe& probe = probes[i];
            if (!ownsMaps(probe)) {
                if (!probe.precompute(irradiancePass, prefilterPass, diagnostic, settings)) return false;
                continue;
            }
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
        touch(path);
        tidyFolder(folder);
        return true;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    file.clear();
    file.shrink_to_fit();

    source = state == EntryState::Damaged ? IblSource::Replaced : IblSource::Drawn;
    if (!brdf.create(diagnostic, settings)) return false;
    for (int32_t i = 0; i < probeCount; ++i) {
        if (!probes[i].precompute(irradiancePass, prefilterPass, diagnostic, settings)) return false;
    }
    if (folder.empty()) {
        warning = "none of XDG_CACHE_HOME, HOME and LOCALAPPDATA is set, so the lighting maps are not kept for next time";
        source = IblSource::Unstored;
        return true;
    }

    std::vector<unsigned char> payload;
    payload.reserve(expected);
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
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RG, GL_HALF_FLOAT, payload.data() + at);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (int32_t i = probeCount - 1; i >= 0; --i) {
        if (probes[i].hasSky()) {
            probes[i].radiance.bind();  // as precompute leaves it
            break;
        }
    }
    if (writeEntry(path, key, payload, warning)) {
        tidyFolder(folder);
    } else {
        source = IblSource::Unstored;
    }
    return true;
}
