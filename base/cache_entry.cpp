/*
 * Stores payloads in files that are checked in full when read back, and limits how many of them a
 * folder keeps. Writer and reader share one layout through the size constants and the two
 * byte-order helpers, so a change to one side needs the same change on the other. Reading does not
 * mark an entry as used: touchCacheEntry sets the modification time, and tidyCacheFolder ranks by
 * it.
 */
#include "base/cache_entry.h"

#include "base/hash.h"
#include "files/new_file.h"
#include "files/read_file.h"

#include <algorithm>
#include <cstring>

namespace base {
namespace {

constexpr size_t MagicSize = 8;
constexpr size_t HeaderSize = MagicSize + 8 + 8;  // magic, key, payload length
constexpr size_t TrailerSize = 8;                 // checksum of the payload

// Lowest byte first whatever the machine's own order: 0x0102 becomes 02 01 and six zero bytes.
void putU64(unsigned char* out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint64_t getU64(const std::string& in, size_t at) {
    uint64_t value = 0;
    // The cast keeps a byte of 0x80 or more from being sign-extended over the bytes above it.
    // Nothing checks the range here, so the caller makes sure that eight bytes follow `at`.
    for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[at + size_t(i)]);
    return value;
}

}  // namespace

EntryState readCacheEntry(const std::filesystem::path& path, std::string_view magic, uint64_t key, size_t expectedPayload,
                          std::string& payload) {
    std::string file, reason;
    switch (files::readFile(path, HeaderSize + expectedPayload + TrailerSize, file, reason)) {
    case files::ReadOutcome::Read: break;
    case files::ReadOutcome::Missing: return EntryState::Missing;
    default: return EntryState::Damaged;
    }
    // The size comes before the other checks because they index into the file without looking at
    // its length. A payload of 100 bytes needs 24 + 100 + 8 = 132.
    if (magic.size() != MagicSize || file.size() != HeaderSize + expectedPayload + TrailerSize) return EntryState::Damaged;
    if (std::memcmp(file.data(), magic.data(), MagicSize) != 0) return EntryState::Damaged;
    if (getU64(file, MagicSize) != key || getU64(file, MagicSize + 8) != expectedPayload) return EntryState::Damaged;
    if (hash::fnv1a(file.data() + HeaderSize, expectedPayload) != getU64(file, HeaderSize + expectedPayload))
        return EntryState::Damaged;
    // Reached only after every check, so a missing or damaged entry leaves the caller's payload as
    // it was.
    payload.assign(file, HeaderSize, expectedPayload);
    return EntryState::Sound;
}

bool writeCacheEntry(const std::filesystem::path& path, std::string_view magic, uint64_t key,
                     const std::vector<unsigned char>& payload, std::string& reason) {
    unsigned char header[HeaderSize] = {}, trailer[TrailerSize] = {};
    // A shorter magic is padded with zeros and a longer one cut, but readCacheEntry accepts only
    // eight bytes, so pass exactly eight.
    std::memcpy(header, magic.data(), std::min(magic.size(), MagicSize));
    putU64(header + MagicSize, key);
    putU64(header + MagicSize + 8, payload.size());
    putU64(trailer, hash::fnv1a(payload.data(), payload.size()));

    std::error_code failure;
    std::filesystem::create_directories(path.parent_path(), failure);
    // Looks at a link itself, not at its target, so a link counts as not regular and is removed
    // while its target stays.
    const std::filesystem::file_status present = std::filesystem::symlink_status(path, failure);
    if (std::filesystem::exists(present) && !std::filesystem::is_regular_file(present)) {
        std::filesystem::remove_all(path, failure);
    }
    files::NewFile file;
    // The chain stops at the first step that fails; the discard then runs whichever step it was,
    // opening included.
    if (!files::openNewFile(path, file, reason) || !files::writeToNewFile(file, header, sizeof header, reason) ||
        !files::writeToNewFile(file, payload.data(), payload.size(), reason) ||
        !files::writeToNewFile(file, trailer, sizeof trailer, reason) || !files::commitNewFile(file, reason)) {
        files::discardNewFile(file);
        return false;
    }
    return true;
}

// A failure is dropped: the entry then merely keeps its older rank when the folder is tidied.
void touchCacheEntry(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), ignored);
}

void tidyCacheFolder(const std::filesystem::path& folder, std::string_view prefix, std::string_view suffix, size_t keep) {
    namespace fs = std::filesystem;
    std::error_code failure;
    std::vector<std::pair<fs::file_time_type, fs::path>> entries;
    for (auto it = fs::directory_iterator(folder, failure); !failure && it != fs::directory_iterator();
         it.increment(failure)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        // Kept apart from `failure`, which the loop tests, so that one unreadable time does not
        // end the listing.
        std::error_code ignored;
        const fs::file_time_type time = it->last_write_time(ignored);
        // The size test comes first, since a name shorter than the suffix would make the
        // subtraction wrap around.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            entries.emplace_back(time, it->path());
        }
    }
    files::removeDeadWritersFiles(folder);
    if (entries.size() <= keep) return;
    // Newest first, so the entries from index `keep` on are the oldest: with five entries and a
    // keep of 2, indexes 2 to 4 go.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = keep; i < entries.size(); ++i) fs::remove_all(entries[i].second, failure);
}

}  // namespace base
