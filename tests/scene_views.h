// A few views of each scene, shared by the scene tests (reference pictures), the stills and the
// benchmark.
#pragma once

#include "tests/scene_drawing.h"

#include <cstdint>
#include <vector>

// Settings that show a scene as it looks in the show, by name. The scene is the index of the
// scene schedule: 0 Figure, 1 Title card, 2 Lattice.
struct SceneView {
    const char* name;  // file-name friendly
    int32_t scene;
    Settings settings;
};
const std::vector<SceneView>& representativeViews();
