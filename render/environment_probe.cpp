/*
 * Draws the image-based lighting textures on the GPU: a sky cube, two filtered cubes made from it,
 * and a BRDF table. EnvironmentProbe::precompute sets the order: the sky is rendered first and
 * bound, because the irradiance and specular passes sample it. Cube and table drawing both go
 * through drawInTiles, which cuts each draw into scissor tiles whose height TileRows tunes from
 * measured times, and which lets a hook stop the work. A stopped or failed run leaves its textures
 * allocated, so release() is still due. The code works on GL's current state, and the viewport and
 * active texture unit stay changed afterwards.
 */
#include "render/environment_probe.h"

#include "base/monotonic_clock.h"
#include "embedded/demo_ibl_shaders.h"

#include <algorithm>

#if !defined(_WIN32)
// GL 1.1, exported by the system's GL library.
extern "C" void APIENTRY glScissor(GLint x, GLint y, GLsizei width, GLsizei height);
#endif

namespace {

// Rows of the next tiles, from the time the slowest tile of the last row of tiles took.
struct TileRows {
    // Held by reference, so the settings must outlive this object.
    const TiledWork& work;
    int32_t rows;  // pixels

    // Adaptive tiles start low, so the first draws of a slow filter do not wait long either.
    explicit TileRows(const TiledWork& work_)
        : work(work_), rows(work_.longestWaitMs > 0 ? std::min(8, work_.tileHeight) : work_.tileHeight) {}

    // Halves the height after a row with a tile over the limit, and doubles it when even the
    // slowest tile stayed under a third. With a limit of 100 ms and 8 rows, 120 ms gives 4 rows
    // and 30 ms gives 16, if tileHeight allows. A third rather than a half leaves a margin, so
    // that a doubled tile does not go straight over the limit.
    void adapt(int64_t slowestNanoseconds) {
        // Widened before multiplying: in 32 bits, more than 2147 ms would overflow as nanoseconds.
        const int64_t longest = int64_t{work.longestWaitMs} * 1000000;
        // Without a limit the height stays at tileHeight, as the constructor set it.
        if (longest <= 0) return;
        if (slowestNanoseconds > longest) rows = std::max(1, rows / 2);
        else if (slowestNanoseconds * 3 < longest) rows = std::min(work.tileHeight, rows * 2);
    }
};

// Draws `pass` over the bound draw buffer of width × height pixels one scissor tile after the
// other, waiting for GL after each so that no single wait is long. False when keepGoing stopped.
bool drawInTiles(const ShaderPass& pass, int32_t width, int32_t height, TileRows& tiles) {
    const TiledWork& work = tiles.work;
    glEnable(GL_SCISSOR_TEST);
    for (int32_t y = 0; y < height;) {
        // Fixed for the whole row of tiles: adapt() changes tiles.rows only after y has moved on
        // by the height really drawn, so no strip is skipped or drawn twice.
        const int32_t rows = tiles.rows;
        int64_t slowest = 0;
        for (int32_t x = 0; x < width; x += work.tileWidth) {
            const int64_t start = base::monotonicNanoseconds();
            glScissor(x, y, work.tileWidth, rows);
            // The full size is passed for each tile; only the scissor box limits what is written,
            // so the tiles join up as one picture.
            pass.draw(width, height, 0);
            // Without the wait the clock would time only the handing over of commands, not the
            // drawing.
            glFinish();
            slowest = std::max(slowest, base::monotonicNanoseconds() - start);
            // Asked after the last tile too, so a completely drawn target can still be answered
            // with false.
            if (!work.keepGoing()) {
                // Left enabled, the scissor test would clip later draws to this tile.
                glDisable(GL_SCISSOR_TEST);
                return false;
            }
        }
        y += rows;
        tiles.adapt(slowest);
    }
    glDisable(GL_SCISSOR_TEST);
    return true;
}

// glUniform1i writes to the program in use, hence use() first. The program keeps the value, so it
// still holds when render() selects the pass again.
void setSampleCount(const ShaderPass& pass, int32_t sampleCount) {
    pass.use();
    glUniform1i(UniformLocation::SampleCount, sampleCount);
}

}  // namespace

// Overwrites `texture`, so release() has to come before a second call. CubeCreationUnit stays the
// active unit, which the copy in render() relies on.
const unsigned char* CubeMapTarget::allocate(int32_t size, int32_t levels, const unsigned char* texels) {
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0 + CubeCreationUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The mipmap filter needs every level up to the maximum. GL's default maximum would make a
    // cube with a shortened chain, such as the one-level sky, incomplete.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, levels - 1);
    if (texels == nullptr) {
        // Every level allocated empty, rather than mipmapped from a level 0 that holds nothing yet.
        for (int32_t level = 0, s = size; level < levels; ++level, s = std::max(1, s >> 1)) {
            for (const CubeFace& f : CubeFaces) glTexImage2D(f.face, level, CubeMapFormat, s, s, 0, GL_RGBA, GL_FLOAT, nullptr);
        }
        return texels;
    }
    for (int32_t level = 0, s = size; level < levels; ++level, s >>= 1) {
        for (const CubeFace& f : CubeFaces) {
            // The faces come in the order of CubeFaces, negative X first. Rows are read with GL's
            // unpack alignment, 4 bytes by default: at 6 bytes a texel an even edge needs no
            // padding, and a 1 × 1 face has a single row.
            glTexImage2D(f.face, level, CubeMapFormat, s, s, 0, GL_RGB, GL_HALF_FLOAT, texels);
            // A face of 64 pixels takes 64 × 64 × 6 = 24576 bytes.
            texels += size_t(s) * size_t(s) * CubeTexelBytes;
        }
    }
    return texels;
}

bool CubeMapTarget::render(int32_t width, int32_t height, int32_t levels, const ShaderPass& pass,
                           const TiledWork& work, const CubeMapTarget* levelZero) {
    allocate(width, levels, nullptr);  // faces are square

    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    int32_t firstLevel = 0;
    if (levelZero != nullptr) {
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        for (const CubeFace& f : CubeFaces) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, f.face, levelZero->texture, 0);
            // Copies from the attached face into the cube bound on the active unit, which is the
            // new one since allocate().
            glCopyTexSubImage2D(f.face, 0, 0, 0, 0, 0, width, height);
        }
        firstLevel = 1;
    }
    pass.use();
    TileRows tiles(work);
    bool finished = true;
    for (int32_t level = firstLevel, w = width >> firstLevel, h = height >> firstLevel; level < levels && finished;
         ++level, w >>= 1, h >>= 1) {
        glViewport(0, 0, w, h);
        for (int32_t k = 0; k < 6; ++k) {
            // All six faces of one level are attached together, and glDrawBuffer below picks one.
            // This also replaces the source cube left on attachment 0 by the copy.
            glFramebufferTexture2D(GL_FRAMEBUFFER, static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + k), CubeFaces[k].face,
                                   texture, level);
        }
        // Setting a location the program does not have is a GL error, and not every pass uses the
        // level.
        if (pass.activeLocations.contains(UniformLocation::Level)) glUniform1i(UniformLocation::Level, level);
        for (int32_t k = 0; k < 6 && finished; ++k) {
            const CubeFace& f = CubeFaces[k];
            glDrawBuffer(static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + k));
            glUniform3f(UniformLocation::CameraDirection, f.direction[0], f.direction[1], f.direction[2]);
            glUniform3f(UniformLocation::CameraUp, f.up[0], f.up[1], f.up[2]);
            finished = drawInTiles(pass, w, h, tiles);
        }
    }
    // Deleting the bound framebuffer puts GL back on framebuffer 0, also after a stop.
    glDeleteFramebuffers(1, &framebuffer);
    return finished;
}

void CubeMapTarget::bind() const {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
}

// GL ignores the name 0, so a repeated call does no harm.
void CubeMapTarget::release() {
    glDeleteTextures(1, &texture);
    texture = 0;
}

bool EnvironmentProbe::precompute(const ShaderPass& irradiancePass, const ShaderPass& prefilterPass,
                                  std::string& diagnostic, const IblSettings& settings) {
    diagnostic.clear();
    if (!hasSky()) return true;
    // precompute makes the specular cube last, so its name shows that the earlier probe has been
    // through here. Otherwise this probe draws maps of its own.
    if (sameSkyAs != nullptr && sameSkyAs->specular.texture != 0) {
        radiance.texture = sameSkyAs->radiance.texture;
        irradiance.texture = sameSkyAs->irradiance.texture;
        specular.texture = sameSkyAs->specular.texture;
        // The borrowed names are valid only while the other probe keeps its maps.
        ownsMaps = false;
        radiance.bind();
        return true;
    }
    // Set before any drawing, so that release() also frees the maps of a run that stopped halfway.
    ownsMaps = true;

    ShaderPass skyPass(skySource, 0, nullptr, ibl_shaders::sky.name);
    if (!skyPass.compile(diagnostic)) {
        skyPass.release();
        return false;
    }
    const bool drawn = radiance.render(settings.radianceSize, settings.radianceSize, 1, skyPass, settings.work);
    skyPass.release();
    if (!drawn) return false;

    radiance.bind();  // the filters read it as `environment`
    setSampleCount(irradiancePass, settings.irradianceSamples);
    if (!irradiance.render(settings.irradianceSize, settings.irradianceSize, 1, irradiancePass, settings.work)) {
        return false;
    }
    // At roughness 0 the GGX lobe is the mirror direction alone, so level 0 is the sky itself;
    // filtering it would only add rounding (at most one step of the half floats) for half the
    // time of all the maps.
    setSampleCount(prefilterPass, settings.prefilterSamples);
    // The copy is pixel for pixel and needs equal face sizes; otherwise level 0 is filtered like
    // the rest.
    const bool mirror = settings.specularSize == settings.radianceSize;
    return specular.render(settings.specularSize, settings.specularSize, settings.specularLevels, prefilterPass,
                           settings.work, mirror ? &radiance : nullptr);
}

void EnvironmentProbe::bind() const {
    radiance.bind();
    irradiance.bind();
    specular.bind();
}

// Borrowed maps are only forgotten; deleting them would take them from the probe that owns them.
void EnvironmentProbe::release() {
    if (ownsMaps) {
        radiance.release();
        irradiance.release();
        specular.release();
    }
    radiance.texture = irradiance.texture = specular.texture = 0;
    ownsMaps = false;
}

void BrdfLut::allocate(int32_t size, const unsigned char* texels) {
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0 + BrdfUnit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, BrdfFormat, size, size, 0, GL_RG, texels ? GL_HALF_FLOAT : GL_FLOAT, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The table has one level, and GL's default mipmap filter would make it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

bool BrdfLut::create(std::string& diagnostic, const IblSettings& settings) {
    const int32_t size = settings.brdfSize;
    allocate(size, nullptr);

    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, size, size);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);

    ShaderPass brdfPass(ibl_shaders::brdf.text(), 0, nullptr, ibl_shaders::brdf.name);
    bool finished = brdfPass.compile(diagnostic);
    if (finished) {
        setSampleCount(brdfPass, settings.brdfSamples);
        TileRows tiles(settings.work);
        finished = drawInTiles(brdfPass, size, size, tiles);
    }
    brdfPass.release();
    glDeleteFramebuffers(1, &framebuffer);
    glActiveTexture(GL_TEXTURE0 + BrdfUnit);
    glBindTexture(GL_TEXTURE_2D, texture);
    return finished;
}

void BrdfLut::release() {
    glDeleteTextures(1, &texture);
    texture = 0;
}

// The pass comes back uncompiled; compile() must succeed before precompute() uses it.
ShaderPass makeIrradiancePass() {
    return ShaderPass(ibl_shaders::irradiance.text(), 0, nullptr, ibl_shaders::irradiance.name);
}

ShaderPass makePrefilterPass() {
    return ShaderPass(ibl_shaders::prefilter.text(), 0, nullptr, ibl_shaders::prefilter.name);
}
