// How the lighting maps are drawn: their sizes and sample counts, and how long work is cut up.
#pragma once

#include <cstdint>

// Asked between tiles, faces and levels of long loading work: false stops it.
struct KeepGoing {
    bool (*function)(void* context) = nullptr;  // null: always go on
    void* context = nullptr;                    // handed to function
    bool operator()() const { return function == nullptr || function(context); }
};

// How long loading work is cut up: each draw covers at most one tile, GL is waited for after it,
// then the hook is asked. The cost of a pixel varies eightfold between the filters (scattered
// cube lookups are slow), so the tile's rows follow the measured time of the previous row of
// tiles: halved while a draw takes longer than longestWaitMs, doubled back while it takes under a
// third of that. Tiles 128 pixels wide keep two threads of a software renderer busy.
struct TiledWork {
    int32_t tileWidth = 128;     // pixels
    int32_t tileHeight = 64;     // pixels, the most rows one draw covers
    int32_t longestWaitMs = 250;  // milliseconds a draw should take at most; 0: fixed tiles of tileHeight rows
    KeepGoing keepGoing;         // asked after every tile
};

// Sizes and sample counts of the precompute; the defaults are the show's.
struct IblSettings {
    int32_t radianceSize = 1024;       // pixels along a face edge of the sky cube
    int32_t irradianceSize = 256;      // pixels along a face edge of the irradiance cube
    int32_t specularSize = 1024;       // pixels along a face edge of the specular cube's level 0
    int32_t specularLevels = 6;        // 1024 down to 32; level n is filtered at roughness n / 5
    int32_t irradianceSamples = 2048;  // cosine-distributed lookups per pixel
    int32_t prefilterSamples = 2048;   // GGX-distributed lookups per pixel
    int32_t brdfSize = 512;            // pixels along an edge of the BRDF table
    int32_t brdfSamples = 1024;        // GGX samples per table pixel
    TiledWork work;                    // tile size and the keep-going hook
};

// Maps a software renderer draws in a moment: for tests and for tools that preview animation,
// not lighting.
constexpr IblSettings quickIblSettings() {
    IblSettings s;
    s.radianceSize = 16;
    s.irradianceSize = 8;
    s.specularSize = 16;
    s.specularLevels = 2;
    s.irradianceSamples = 16;
    s.prefilterSamples = 16;
    s.brdfSize = 16;
    s.brdfSamples = 16;
    return s;
}
