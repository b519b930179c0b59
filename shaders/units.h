// The shared GLSL units and the source-string numbers that mark them in a composed program.
//
// A composed program is "#version 430", the parameter block, the units and the program's own
// text, each piece opened by "#line <first line> <number>". Drivers print messages as
// "<number>:<line>(<column>)", so this table turns a message back into the unit and line it came
// from. The units and their sets are one table in cmake/Shaders.cmake; the build writes it out
// for C++ as shaders/unit_table.h. Used by the composer (tools/shader_compose), the diagnostics
// and the tests.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace shader_units {

constexpr int32_t ProgramString = 0;         // "#version 430" and the program's own text
constexpr int32_t ParameterBlockString = 1;  // the generated parameter block

// Each piece's lines are also numbered from sourceString * LineBase + 1: Mesa puts many messages
// under string 0 whatever the #line directive said, but it keeps the line numbers.
constexpr int32_t LineBase = 100000;

struct Unit {
    int32_t sourceString;  // number in the unit's #line directive
    const char* name;      // shaders/units/<name>.glsl
};

// A named list of units that programs carry, in composition order.
struct UnitSet {
    std::string_view name;
    std::span<const std::string_view> units;
};

}  // namespace shader_units

// Units[] and UnitSets[], written by the build from the table in cmake/Shaders.cmake.
#include "shaders/unit_table.h"

namespace shader_units {

// The unit with this name, or null.
constexpr const Unit* find(std::string_view name) {
    for (const Unit& u : Units)
        if (name == u.name) return &u;
    return nullptr;
}

// The unit set with this name, or null.
constexpr const UnitSet* findSet(std::string_view name) {
    for (const UnitSet& s : UnitSets)
        if (name == s.name) return &s;
    return nullptr;
}

// The unit marked by this source-string number, or null.
constexpr const Unit* find(int32_t sourceString) {
    for (const Unit& u : Units)
        if (u.sourceString == sourceString) return &u;
    return nullptr;
}

}  // namespace shader_units
