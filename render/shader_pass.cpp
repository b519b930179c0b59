/*
 * Builds a full-viewport pass from its fragment source and a shared vertex stage, then draws it.
 * compile records which uniform locations the linked program uses, and draw checks that set before
 * it sends size, time and animated parameters. The caller has to bind and size the target before
 * draw and keep the input textures on their units.
 */
#include "render/shader_pass.h"

#include "gl/gl.h"
#include "gl/gl_check.h"
#include "render/gl_program.h"
#include "embedded/demo_shaders.h"
#include "shaders/shader_log.h"
#include "timeline/apply.h"

#include <vector>

namespace {

using gl_program::compileStage;
using gl_program::compiled;
using gl_program::programLog;
using gl_program::shaderLog;

// The locations of the program's active uniforms (array elements each), so a draw sends the
// animated parameters this program uses and no others.
timeline::LocationSet activeUniformLocations(GLuint program) {
    timeline::LocationSet locations;
    gl_program::forEachActiveUniform(program, [&](const char*, int32_t size, uint32_t, int32_t location) {
        if (location < 0) return;  // block members and built-ins have no location
        // Array elements take consecutive locations: an array of 3 at location 20 adds 20, 21 and
        // 22.
        for (int32_t element = 0; element < size; ++element) locations.add(location + element);
    });
    return locations;
}

}  // namespace

bool ShaderPass::compile(std::string& diagnostic) {
    release();  // a second compile replaces the program
    GLuint vertex = compileStage(GL_VERTEX_SHADER, shaders::fullscreen_triangle_vert.text());
    GLuint fragment = compileStage(GL_FRAGMENT_SHADER, source);
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);

    // From here to the link, an empty diagnostic means that both stages compiled; a vertex failure
    // hides a fragment one.
    diagnostic.clear();
    if (!compiled(vertex)) {
        diagnostic = std::string("the vertex stage of '") + name + "' did not compile:\n" +
                     nameShaderLog(shaderLog(vertex), shaders::fullscreen_triangle_vert.name);
    } else if (!compiled(fragment)) {
        diagnostic = std::string("shader '") + name + "' did not compile:\n" + nameShaderLog(shaderLog(fragment), name);
    }
    // Attached shaders are only marked for deletion here and go away with the program, so the link
    // below still has them.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (!diagnostic.empty()) {
        release();
        return false;
    }

    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        diagnostic = std::string("shader '") + name + "' did not link:\n" + nameShaderLog(programLog(program), name);
        release();
        return false;
    }
    activeLocations = activeUniformLocations(program);
    gl_check::nameProgram(program, name);  // GL check reports name the pass
    return true;
}

void ShaderPass::use() const { glUseProgram(program); }

void ShaderPass::draw(int32_t width, int32_t height, int32_t t, const timeline::FrameValues* frame) const {
    use();
    for (int32_t i = 0; i < inputCount; ++i) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + FirstTargetUnit + inputs[i].unitIndex));
        // The bias is stored in the texture, not in the program, so it outlasts this draw. Setting
        // it before each draw keeps one pass's bias from reaching another that lists the same
        // texture.
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, static_cast<float>(inputs[i].lodBias));
    }
    glClear(GL_COLOR_BUFFER_BIT);
    // Only locations the program uses: a call into any other raises a GL error.
    if (activeLocations.contains(UniformLocation::Res)) {
        glUniform2f(UniformLocation::Res, static_cast<float>(width), static_cast<float>(height));
    }
    if (t >= 0) {
        if (activeLocations.contains(UniformLocation::Time)) {
            // t counts thousandths of a beat and the shader gets beats: 2500 becomes 2.5.
            glUniform1f(UniformLocation::Time, static_cast<float>(t) / 1000.0f);
        }
        if (frame) timeline::applyToCurrentProgram(*frame, activeLocations);
    }
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void ShaderPass::release() {
    if (program != 0) glDeleteProgram(program);
    program = 0;
    activeLocations = {};
}
