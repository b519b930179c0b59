// Uniform locations shared by every program.
#pragma once

#include <cstdint>

namespace UniformLocation {
constexpr int32_t Res = 0;               // vec2, pixel size of the target
constexpr int32_t CameraDirection = 35;  // vec3, cube-face rendering
constexpr int32_t CameraUp = 36;         // vec3, cube-face rendering
constexpr int32_t Level = 37;            // int, cube-face rendering
constexpr int32_t Time = 67;             // float, demo time in beats
constexpr int32_t Progress = 74;         // float, the loading bar's fill
}  // namespace UniformLocation
