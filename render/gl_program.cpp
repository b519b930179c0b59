/*
 * Wraps the GL calls for compiling a shader stage, fetching info logs and listing active uniforms.
 * The GL object names are returned or taken as plain integers and stay with the caller, and a
 * failed compile shows only when `compiled` is asked.
 */
#include "render/gl_program.h"

#include "gl/gl.h"

#include <vector>

namespace gl_program {

uint32_t compileStage(uint32_t type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

bool compiled(uint32_t shader) {
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok == GL_TRUE;
}

std::string shaderLog(uint32_t shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL counts the closing NUL in the length and reports 0 when there is no log. The one zeroed
    // byte kept then makes the result an empty string.
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
    return text.data();
}

std::string programLog(uint32_t program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
    return text.data();
}

void forEachActiveUniform(uint32_t program,
                          const std::function<void(const char* name, int32_t size, uint32_t type, int32_t location)>& visit) {
    GLint count = 0;
    GLint maxLength = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    // One buffer, sized for the longest name, serves all uniforms and is overwritten on each turn,
    // so a visitor that keeps a name must copy it.
    std::vector<char> name(static_cast<size_t>(maxLength > 0 ? maxLength : 1), '\0');
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), nullptr, &size, &type,
                           name.data());
        visit(name.data(), size, type, glGetUniformLocation(program, name.data()));
    }
}

}  // namespace gl_program
