/*
 * Turns the rows of the pipeline table into entries that can be compiled and drawn singly, and
 * manages the textures they read and draw into. A texture is created on its unit and stays bound
 * there, so a later pass can sample it without further binding. After drawing, finishRender()
 * brings its smaller levels up to date.
 */
#include "support/post_rig.h"

#include <cstring>
#include <string>
#include <utility>

namespace {

// Only the text macro yields an element and the input macro expands to nothing, so there is one
// pointer for each pass. The order must match PostPassRows, as both are indexed by the same p.
const EmbeddedFile* const PostTexts[] = {
#define DEMO_RIG_TEXT(program, unitSet, target, pieces, defines, inputs) &post_shaders::program,
#define DEMO_RIG_INPUT(sampler, attachment, lodBias)
    DEMO_POST_PASSES(DEMO_RIG_TEXT, DEMO_RIG_INPUT)
#undef DEMO_RIG_INPUT
#undef DEMO_RIG_TEXT
};

std::vector<PostPassEntry> postPassesFromTable() {
    std::vector<PostPassEntry> entries;
    for (int32_t p = 0; p < pipeline::PostPassCount; ++p) {
        const pipeline::PostPassRow& row = pipeline::PostPassRows[p];
        // These defaults describe the screen: full size, three channels and no unit. Other targets
        // overwrite them from the table, so a sizeShift of 2 means a quarter of the width and
        // height.
        PostPassEntry entry{row.program, PostTexts[p], {}, 0, 3, -1};
        for (int32_t i = 0; i < row.inputCount(); ++i) entry.inputs.push_back({row.inputs[i].attachment, row.inputs[i].lodBias});
        if (row.target != pipeline::ScreenTarget) {
            const pipeline::Attachment first = pipeline::firstAttachmentOf(row.target);
            entry.sizeShift = pipeline::TargetRows[row.target].sizeShift;
            entry.channels = pipeline::AttachmentRows[first].channels;
            entry.unitIndex = first;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

const std::vector<PostPassEntry> PostPasses = postPassesFromTable();

// Compares names exactly; an unknown name yields the first pass of the table.
const PostPassEntry& postPass(const char* name) {
    for (const PostPassEntry& entry : PostPasses)
        if (std::strcmp(entry.name, name) == 0) return entry;
    return PostPasses.front();
}

bool compilePostPass(const PostPassEntry& entry, ShaderPass& pass, std::string& diagnostic) {
    pass = ShaderPass(entry.text->text(), static_cast<int32_t>(entry.inputs.size()), entry.inputs.data(), entry.name);
    return pass.compile(diagnostic);
}

// Leaves its unit active and its framebuffer bound. Without pixels the storage is allocated but
// its contents are undefined until something is drawn.
void RigTexture::create(const std::vector<Rgba>& pixels) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, GL_RGBA, GL_FLOAT,
                 pixels.empty() ? nullptr : pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    // Limits the chain to the levels asked for, so 3 levels end at index 2. It is set before the
    // mipmaps are generated because generation stops at this level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    if (levels > 1) glGenerateMipmap(GL_TEXTURE_2D);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

// The draw buffer list belongs to the framebuffer, so it needs setting only once. The other
// texture must have been created already and must outlive the drawing.
void RigTexture::attachSecond(const RigTexture& other) const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, other.texture, 0);
    const GLenum buffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, buffers);
}

void RigTexture::bindForDrawing() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
}

// Drawing changes level 0 alone, so the smaller levels would still show the previous picture. The
// texture is bound again in case its unit was given another one.
void RigTexture::finishRender() const {
    if (levels <= 1) return;
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    glGenerateMipmap(GL_TEXTURE_2D);
}

std::vector<Rgba> RigTexture::read() const {
    std::vector<Rgba> pixels(static_cast<size_t>(width * height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

void RigTexture::release() {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    framebuffer = texture = 0;
}

// Without a current program the query would be a GL error, so -1 is returned, a location that
// glUniform calls silently ignore.
int32_t uniformLocation(const char* name) {
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program == 0 ? -1 : glGetUniformLocation(static_cast<GLuint>(program), name);
}
