// Small GL program helpers shared by shader passes and the GLSL test harness.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace gl_program {

// Creates a shader object of `type` from one NUL-terminated source and compiles it.
uint32_t compileStage(uint32_t type, const char* source);
bool compiled(uint32_t shader);

// The driver's info logs; empty when it had nothing to say.
std::string shaderLog(uint32_t shader);
std::string programLog(uint32_t program);

// Calls visit(name, size, type, location) for every active uniform of a linked program: size is
// the element count of an array, location −1 for block members and built-ins.
void forEachActiveUniform(uint32_t program,
                          const std::function<void(const char* name, int32_t size, uint32_t type, int32_t location)>& visit);

}  // namespace gl_program
