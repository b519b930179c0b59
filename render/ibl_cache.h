// An on-disk cache of the image-based-lighting maps: drawing them at the show's sizes takes
// minutes on a software renderer, reading them back from a file takes well under a second.
//
// One entry (base/cache_entry.h) holds the cube maps of every probe that owns maps and the BRDF
// table, read back from GL as they were drawn (half floats, so a reload is bit-exact). Its file
// name is a hash of everything that produces them: the sky, filter and BRDF sources, the sizes and
// the sample counts; a changed source makes a new entry. An entry that is not sound is drawn
// again and replaced, never used; a folder, a FIFO or a device in its place counts as damaged.
//
// The folder holds at most CachedEntries entries: each use of an entry marks it as recent, and
// storing a new one removes the least recently used beyond that, with any temporary file left by
// a writer that is no longer running or that is older than an hour.
#pragma once

#include "render/environment_probe.h"
#include "render/ibl_source.h"

#include <cstdint>
#include <string>

// Entries a cache folder keeps: the show's maps, the studio's draft maps and one more sky.
constexpr int32_t CachedEntries = 3;

// `$XDG_CACHE_HOME/<programName>`, or `$HOME/.cache/<programName>` when XDG_CACHE_HOME is unset,
// empty or a relative path (which the XDG rules say to ignore), or `%LOCALAPPDATA%/<programName>`
// when HOME is unset or empty too; empty when none is set.
std::string iblCacheFolder(const char* programName);

// The hash an entry is stored under, as 16 hexadecimal digits.
std::string iblCacheKey(const EnvironmentProbe* probes, int32_t probeCount, const IblSettings& settings);

// The file of the entry for these probes and settings in `folder`; empty when the folder is.
std::string iblCacheEntry(const std::string& folder, const EnvironmentProbe* probes, int32_t probeCount,
                          const IblSettings& settings);

// Gives the probes that own maps theirs and creates `brdf` from the entry in `folder`, when there
// is a sound one (answers true; source Cache). Otherwise leaves them (false; source Drawn, or
// Replaced for a damaged entry). The probes that share a sky still take it with precompute.
bool readIblCache(EnvironmentProbe* probes, int32_t probeCount, BrdfLut& brdf, const IblSettings& settings,
                  const std::string& folder, IblSource& source);
// Stores the maps drawn for these probes and `brdf` as the entry in `folder`. A folder that is
// empty or cannot be written only costs the cache: `warning` says why and source becomes Unstored.
void storeIblCache(const EnvironmentProbe* probes, int32_t probeCount, const BrdfLut& brdf, const IblSettings& settings,
                   const std::string& folder, IblSource& source, std::string& warning);
