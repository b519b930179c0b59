// A few views of each scene, shared by the scene tests (reference pictures), the stills and the
// benchmark.
#pragma once

#include "support/scene_drawing.h"
#include "timeline/scene_schedule.h"

#include <cstdint>
#include <vector>

// Settings that show a scene as it looks in the show, by name.
struct SceneView {
    const char* name;  // file-name friendly
    Scene scene;
    Settings settings;
};
const std::vector<SceneView>& representativeViews();
