// Uniform locations with one meaning in every program. The C++ side sends to these names; the
// GLSL side declares them as "layout(location = N) uniform <type> <name>", and the parameter-block
// step of the build (timeline-compiler block) refuses a program that declares one of these names
// differently, or gives another uniform a location that one of these or an animated timeline
// parameter already holds.
//
// Location 74 is the loading bar's `progress` and also the timeline's
// post_gradient_radial_offset_qx_vec2 (a vec2 of lens_grade). That is safe: the bar is always
// drawn without a demo time, so no timeline value is ever sent to its program, and the show's
// programs never declare `progress`.
#pragma once

#include <cstdint>

namespace UniformLocation {
constexpr int32_t Res = 0;               // vec2, pixel size of the target
constexpr int32_t CameraDirection = 35;  // vec3, cube-face rendering
constexpr int32_t CameraUp = 36;         // vec3, cube-face rendering
constexpr int32_t Level = 37;            // int, cube-face rendering
constexpr int32_t SampleCount = 38;      // int, samples of the lighting-map filters and BRDF table
constexpr int32_t Time = 67;             // float, demo time in beats
constexpr int32_t Progress = 74;         // float, the loading bar's fill
// The timeline's animated parameters take locations from here to there, Time excepted.
constexpr int32_t FirstAnimated = 64;
constexpr int32_t LastAnimated = 149;
}  // namespace UniformLocation

struct FixedUniform {
    const char* name;      // GLSL name
    const char* glslType;  // GLSL type
    int32_t location;
};

inline constexpr FixedUniform FixedUniforms[] = {
    {"res", "vec2", UniformLocation::Res},
    {"camera_direction", "vec3", UniformLocation::CameraDirection},
    {"camera_up", "vec3", UniformLocation::CameraUp},
    {"level", "int", UniformLocation::Level},
    {"sample_count", "int", UniformLocation::SampleCount},
    {"time", "float", UniformLocation::Time},
    {"progress", "float", UniformLocation::Progress},
};
