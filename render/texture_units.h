// Texture units with a fixed meaning for the whole run: the images and lighting maps on named
// units, and every render-target texture on its own unit from FirstTargetUnit on, so a pass never
// binds textures before it draws. The units are rows of the pipeline table.
#pragma once

#include "shaders/pipeline_table.h"
