// Entries of an on-disk cache: one file each, a header (an 8-byte magic, the key the entry was
// stored under, the payload's length), the payload, and a checksum of the payload. An entry is
// read only when it is a regular file of exactly the expected size with the right magic, key,
// length and checksum; anything else is damaged and is to be made again. Entries are written
// beside their name and renamed into place (new_file.h), so a reader never sees half of one.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace base {

enum class EntryState { Missing, Damaged, Sound };

// Reads the entry whole and checks it; `payload` then holds its payload. Nothing beyond the
// expected size is ever read.
EntryState readCacheEntry(const std::filesystem::path& path, std::string_view magic, uint64_t key, size_t expectedPayload,
                          std::string& payload);

// Writes the entry, replacing whatever stands in its place (a folder, a FIFO, a link to a
// device). False with the reason in `reason`.
bool writeCacheEntry(const std::filesystem::path& path, std::string_view magic, uint64_t key,
                     const std::vector<unsigned char>& payload, std::string& reason);

// Marks an entry as just used, so that tidying keeps it.
void touchCacheEntry(const std::filesystem::path& path);

// In `folder`, among the files named <prefix>…<suffix>, keeps the `keep` most recently used and
// removes the others, and removes the files in the making whose writers are gone
// (files/new_file.h). Other files are left alone.
void tidyCacheFolder(const std::filesystem::path& folder, std::string_view prefix, std::string_view suffix, size_t keep);

}  // namespace base
