// Driver messages about composed programs, turned back into the unit and line they came from.
#pragma once

#include <string>

// Rewrites a driver's info log so that each "<string>:<line>(<column>)" reference names the
// source instead of the string number: 0 is the program (sourceName), the numbers of a composed
// program's parameter block and shared units name those (shaders/units.h).
std::string nameShaderLog(const std::string& log, const char* sourceName);
