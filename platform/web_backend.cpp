// Browser backend (emscripten): a WebGL2 context on the page's canvas, the page's keys, and the
// page's clock. The program runs as one blocking loop (emscripten's asyncify): present and sleep
// hand the browser back its event loop, so the page shows each frame and stays responsive.
//
// A present waits for the browser: WebGL only queues commands, and a page that issues frames
// faster than the GPU draws them builds a queue that the screen shows seconds late (and that a
// later synchronous call stalls on). So present() fences its frame and hands the main thread
// back, animation frame by animation frame, until the frame before it is drawn: at most two
// frames are in flight, and the next frame's time is read right after the browser's animation
// frame, as close as the page can get to when it will be seen. A hidden tab runs no animation
// frames, so the program waits there until the tab is shown again.
//
// WebGL2 cannot switch sRGB encoding on and off for the canvas, so "the screen" is an sRGB8
// texture of our own, as on the headless backend, which WebGL2 always encodes into; present()
// copies it onto the canvas with a small program of its own that encodes the decoded texels
// again. The canvas has the picture's size; the page scales it to the window at 16:9.
#include "gl/gl.h"
#include "platform/platform.h"
#include "platform/web.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>

namespace platform {
namespace {

struct WebHost {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    int32_t width = 0;
    int32_t height = 0;
    GLuint screenFramebuffer = 0;
    GLuint screenTexture = 0;
    GLuint presentProgram = 0;
    GLuint vertexArray = 0;
    bool escapePressed = false;
};

WebHost host;

EM_JS(int, web_quit_requested, (), { return Module.demoQuitRequested ? 1 : 0; });
EM_JS(void, web_show_failure, (const char* sentence), {
    const text = UTF8ToString(sentence);
    console.error(text);
    if (Module.demoFailure) Module.demoFailure(text);
});
EM_JS(void, web_presented, (), { Module.demoPresents = (Module.demoPresents || 0) + 1; });

// Fences the frame just issued, then waits for animation frames until the previous frame's fence
// has passed (a lost context or a fence that never signals lets go after two seconds). How long a
// frame takes from the moment its time was read until it is drawn is kept, smoothed, as
// Module.demoScreenLead (ms), for the audio side to read the music's position for when the frame
// will be seen: the animation frame that finds its fence passed, or, when it had passed before
// this wait began, the moment the next frame's time was read.
EM_ASYNC_JS(void, web_wait_for_the_screen, (), {
    const gl = GL.currentContext && GL.currentContext.GLctx;
    const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    if (!gl) { await nextFrame(); return; }
    const previous = Module.demoFrameFence;
    const readAt = Module.demoFrameReadAt !== undefined ? Module.demoFrameReadAt : performance.now();
    Module.demoFrameFence = { sync: gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0), readAt };
    gl.flush();
    const begun = performance.now();
    await nextFrame();
    if (previous) {
        let drawnAt = readAt;
        while (gl.getSyncParameter(previous.sync, gl.SYNC_STATUS) !== gl.SIGNALED && !gl.isContextLost() &&
               performance.now() - begun < 2000) {
            await nextFrame();
            drawnAt = performance.now();
        }
        gl.deleteSync(previous.sync);
        const took = Math.min(Math.max(drawnAt - previous.readAt, 0), 2000);
        Module.demoScreenLead = Module.demoScreenLead === undefined ? took : 0.9 * Module.demoScreenLead + 0.1 * took;
    }
    Module.demoFrameReadAt = performance.now();
});
EM_JS(void, web_forget_the_fence, (), {
    const gl = GL.currentContext && GL.currentContext.GLctx;
    if (gl && Module.demoFrameFence) gl.deleteSync(Module.demoFrameFence.sync);
    Module.demoFrameFence = undefined;
    Module.demoFrameReadAt = undefined;
    Module.demoScreenLead = undefined;
});
EM_JS(void, web_closed, (), {
    if (Module.demoClosed) Module.demoClosed();
});

EM_BOOL keyDown(int, const EmscriptenKeyboardEvent* event, void*) {
    if (std::strcmp(event->key, "Escape") == 0) host.escapePressed = true;
    return EM_FALSE;
}

const char* const PresentVertex = R"(#version 300 es
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The screen texture's texels come decoded to linear; the canvas takes them encoded. Its one
// sampler reads engine unit PresentUnit through the GL layer's slots, as every program does.
const char* const PresentFragment = R"(#version 300 es
// demo-units: 90
precision highp float;
precision highp sampler2D;
layout(binding = 0) uniform sampler2D screen;
out vec4 out_color;
vec3 encode(vec3 c) {
    return mix(12.92 * c, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
void main() {
    out_color = vec4(encode(texelFetch(screen, ivec2(gl_FragCoord.xy), 0).rgb), 1.0);
}
)";

GLuint compile(GLenum stage, const char* text) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

bool createPresentProgram(std::string& error) {
    const GLuint vertex = compile(GL_VERTEX_SHADER, PresentVertex);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, PresentFragment);
    host.presentProgram = glCreateProgram();
    glAttachShader(host.presentProgram, vertex);
    glAttachShader(host.presentProgram, fragment);
    glLinkProgram(host.presentProgram);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(host.presentProgram, GL_LINK_STATUS, &linked);
    if (!linked) {
        error = "the browser could not compile the player's own small program; the browser's WebGL2 is broken";
        return false;
    }
    glGenVertexArrays(1, &host.vertexArray);
    return true;
}

bool createScreen(std::string& error) {
    static_assert(web::PresentUnit == 90, "the present program's units line names it");
    glActiveTexture(GL_TEXTURE0 + web::PresentUnit);  // where it stays
    glGenTextures(1, &host.screenTexture);
    glBindTexture(GL_TEXTURE_2D, host.screenTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, host.width, host.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &host.screenFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, host.screenFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, host.screenTexture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "this browser cannot draw into an sRGB texture (WebGL2 promises it); try another browser";
        return false;
    }
    glViewport(0, 0, host.width, host.height);
    return true;
}

}  // namespace

bool open(int32_t width, int32_t height, bool /*changeDisplayMode: the page sizes the canvas*/, std::string& error) {
    host = WebHost{};
    host.width = width;
    host.height = height;
    emscripten_set_canvas_element_size("#canvas", width, height);
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_TRUE;  // the tests read the canvas after the frame
    host.context = emscripten_webgl_create_context("#canvas", &attributes);
    if (host.context <= 0) {
        error = "this browser offers no WebGL2; the show needs a browser with WebGL2 (a current Chrome, Firefox, Edge or Safari) "
                "and hardware acceleration switched on";
        return false;
    }
    emscripten_webgl_make_context_current(host.context);
    if (!emscripten_webgl_enable_extension(host.context, "EXT_color_buffer_float")) {
        error = "this browser's WebGL2 cannot draw into floating-point textures (EXT_color_buffer_float), which the show "
                "needs; try another browser or switch hardware acceleration on";
        return false;
    }
    emscripten_webgl_enable_extension(host.context, "OES_texture_float_linear");
    gl::useParallelCompile(emscripten_webgl_enable_extension(host.context, "KHR_parallel_shader_compile"));
    std::string missing;
    if (!gl::loadEntryPoints(&getProcAddress, missing)) {
        error = "the browser's WebGL2 lacks " + missing + "; try another browser";
        return false;
    }
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, keyDown);
    return createPresentProgram(error) && createScreen(error);
}

bool pumpMessages() {
    const bool escape = host.escapePressed || web_quit_requested();
    host.escapePressed = false;
    return !escape;
}

void present() {
    GLint previousFramebuffer = 0, previousProgram = 0, previousVertexArray = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVertexArray);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, host.width, host.height);
    glUseProgram(host.presentProgram);
    glBindVertexArray(host.vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(static_cast<GLuint>(previousVertexArray));
    glUseProgram(static_cast<GLuint>(previousProgram));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    web_presented();
    web_wait_for_the_screen();
}

void sleep(int32_t milliseconds) { emscripten_sleep(static_cast<unsigned>(milliseconds > 0 ? milliseconds : 0)); }

int64_t nowMilliseconds() { return static_cast<int64_t>(emscripten_get_now()); }

void* getProcAddress(const char* name) { return gl::webGetProcAddress(name); }

uint32_t screenFramebuffer() { return host.screenFramebuffer; }

const char* backendName() { return "browser (WebGL2)"; }

void attachStandardStreams() {}

void reportFailure(const std::string& sentence) { web_show_failure(sentence.c_str()); }

void close() {
    if (host.context > 0) {
        web_forget_the_fence();
        glDeleteFramebuffers(1, &host.screenFramebuffer);
        glDeleteTextures(1, &host.screenTexture);
        glDeleteProgram(host.presentProgram);
        glDeleteVertexArrays(1, &host.vertexArray);
        emscripten_webgl_destroy_context(host.context);
    }
    host = WebHost{};
    web_closed();
}

namespace web {

bool readScreen(std::vector<uint8_t>& rgba, int32_t& width, int32_t& height) {
    if (host.screenFramebuffer == 0) return false;
    width = host.width;
    height = host.height;
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, host.screenFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return true;
}

}  // namespace web
}  // namespace platform
