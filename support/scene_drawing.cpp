/*
 * Draws one scene program into a float target with parameter values given by name. The target is
 * bound and the pass made current first, because uniform writes go to the program in use. The
 * active uniforms are then zeroed and their types recorded, and those types pick the call that
 * writes each setting. Names that could not be set travel back to the caller.
 */
#include "support/scene_drawing.h"

#include "render/gl_program.h"
#include "render/shader_pass.h"

#include <map>

std::vector<std::string> applySettings(GLuint program, std::span<const Setting> settings) {
    // The transparent comparator lets find() take a string_view without building a string for each
    // lookup.
    std::map<std::string, GLenum, std::less<>> types;
    gl_program::forEachActiveUniform(program, [&](const char* name, int32_t, uint32_t type, int32_t location) {
        types[name] = type;
        // Uniforms keep their values between draws: start every parameter from 0.
        switch (type) {
            case GL_BOOL: glUniform1i(location, 0); break;
            case GL_FLOAT: glUniform1f(location, 0); break;
            case GL_FLOAT_VEC2: glUniform2f(location, 0, 0); break;
            case GL_FLOAT_VEC3: glUniform3f(location, 0, 0, 0); break;
            case GL_FLOAT_VEC4: glUniform4f(location, 0, 0, 0, 0); break;
            default: break;  // samplers keep their bindings
        }
    });
    std::vector<std::string> unknown;
    for (const Setting& s : settings) {
        const auto found = types.find(s.name);
        if (found == types.end()) {
            unknown.emplace_back(s.name);
            continue;
        }
        // A string_view need not end in a null byte, so GL gets a temporary string, which lives
        // until the call returns.
        const GLint location = glGetUniformLocation(program, std::string(s.name).c_str());
        const std::array<float, 4>& v = s.value;
        switch (found->second) {
            case GL_BOOL: glUniform1i(location, v[0] != 0); break;
            case GL_FLOAT: glUniform1f(location, v[0]); break;
            case GL_FLOAT_VEC2: glUniform2f(location, v[0], v[1]); break;
            case GL_FLOAT_VEC3: glUniform3f(location, v[0], v[1], v[2]); break;
            case GL_FLOAT_VEC4: glUniform4f(location, v[0], v[1], v[2], v[3]); break;
            // An active uniform of another type, such as a sampler, has no setter here and is
            // reported like a missing name.
            default: unknown.emplace_back(s.name);
        }
    }
    return unknown;
}

std::vector<std::string> drawScene(const ShaderPass& pass, const FloatTarget& target, std::span<const Setting> settings) {
    target.bind();
    pass.use();
    std::vector<std::string> unknown = applySettings(pass.program, settings);
    pass.draw(target.width, target.height, -1);
    return unknown;
}
