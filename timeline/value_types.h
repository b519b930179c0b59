// The value types of timeline parameters, one row per type code: everything the evaluator, the
// source parser and the parameter-block writer know about a type comes from this table.
#pragma once

#include <cstdint>

namespace timeline {

// Stored as a signed 32-bit code, the row of ValueTypes; other codes are sent nowhere. The
// enumerator names are the names of the rows (the generated data spells codes by name).
enum ValueType : int32_t { Float = 0, Vec2 = 1, Vec3 = 2, Vec4 = 3, Color = 4, Quat = 5, Bool = 6 };

enum class Blend : int32_t {
    Components,  // each float on its own (lerp, Catmull-Rom); sent with glUniform<floats>f
    Slerp,       // a unit quaternion (x, y, z, w), blended along the sphere
};

struct ValueTypeInfo {
    const char* name;      // as written in timeline sources
    int32_t floats;        // floats in one value
    const char* glslType;  // type of its GLSL declaration
    Blend blend;
    bool truth;            // a truth value: 0 or 1 (false or true), Step clips only
};

inline constexpr ValueTypeInfo ValueTypes[] = {
    {"Float", 1, "float", Blend::Components, false},
    {"Vec2", 2, "vec2", Blend::Components, false},
    {"Vec3", 3, "vec3", Blend::Components, false},
    {"Vec4", 4, "vec4", Blend::Components, false},
    {"Color", 3, "vec3", Blend::Components, false},  // exactly a Vec3; marked "// color" in GLSL
    {"Quat", 4, "vec4", Blend::Slerp, false},
    {"Bool", 1, "bool", Blend::Components, true},     // exactly a Float of 0 or 1
};
inline constexpr int32_t ValueTypeCount = sizeof ValueTypes / sizeof ValueTypes[0];
static_assert(ValueTypeCount == Bool + 1, "one row per ValueType code");

// The row of a type code, or null for a code outside the table.
constexpr const ValueTypeInfo* valueTypeInfo(int32_t type) {
    return type >= 0 && type < ValueTypeCount ? &ValueTypes[type] : nullptr;
}

// Floats in one value of the type; 0 for a code outside the table.
constexpr int32_t floatsPerValue(int32_t type) {
    const ValueTypeInfo* info = valueTypeInfo(type);
    return info ? info->floats : 0;
}

}  // namespace timeline
