// Image-based lighting: the cube maps a lit scene reads and the split-sum BRDF table.
//
// An EnvironmentProbe turns its sky source into three cube maps during loading: the sky itself
// (radiance), its cosine-weighted average (irradiance) and its GGX-filtered versions for rising
// roughness (specular, one mip level per roughness). While its scene is drawn they sit on texture
// units RadianceUnit, IrradianceUnit and SpecularUnit; the BrdfLut stays on BrdfUnit for the whole run. Construction only stores.
//
// The filter draws are long on a software renderer, so they are cut into scissor tiles and GL is
// waited for after each one; between tiles a KeepGoing hook may stop the work.
#pragma once

#include "gl/gl.h"
#include "render/ibl_settings.h"
#include "render/shader_pass.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Changes whenever the maps come out differently from the same shader texts and settings, so that
// stored maps drawn the old way are drawn again. 2: specular level 0 is a copy of the sky.
constexpr int32_t IblDrawingRevision = 2;


// One face of a cube map as a camera sees it; draw buffer k shows face k.
struct CubeFace {
    GLenum face;          // GL_TEXTURE_CUBE_MAP_POSITIVE_X …
    float direction[3];   // `camera_direction`
    float up[3];          // `camera_up`
};

inline constexpr CubeFace CubeFaces[6] = {
    {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, {-1, 0, 0}, {0, 1, 0}},
    {GL_TEXTURE_CUBE_MAP_POSITIVE_X, {1, 0, 0}, {0, 1, 0}},
    {GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, {0, -1, 0}, {0, 0, 1}},
    {GL_TEXTURE_CUBE_MAP_POSITIVE_Y, {0, 1, 0}, {0, 0, -1}},
    {GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, {0, 0, -1}, {0, 1, 0}},
    {GL_TEXTURE_CUBE_MAP_POSITIVE_Z, {0, 0, 1}, {0, 1, 0}},
};

// The formats of the lighting maps, both of them ones GL promises to render into: four half
// floats for the cubes (RGB16F is not among them), two for the BRDF table. The cache keeps the
// cubes' texels as RGB half floats and the table's as RG half floats.
constexpr GLenum CubeMapFormat = GL_RGBA16F;
constexpr GLenum BrdfFormat = GL_RG16F;
constexpr size_t CubeTexelBytes = 3 * sizeof(uint16_t);  // a cube's texel as the cache keeps it
constexpr size_t BrdfTexelBytes = 2 * sizeof(uint16_t);  // the table's

struct CubeMapTarget {
    int32_t unit;          // texture unit that bind() puts the cube on
    uint32_t texture = 0;  // GL cube-map texture name

    constexpr explicit CubeMapTarget(int32_t unit_) : unit(unit_) {}

    // Makes the texture, bound on CubeCreationUnit: CubeMapFormat, `size` pixels a face edge,
    // `levels` mip levels, filtered between them. `texels` (RGB half floats, the six faces of level
    // 0, then of level 1, ...) fills every level; null leaves them to be drawn. Answers the bytes
    // of `texels` past those taken.
    const unsigned char* allocate(int32_t size, int32_t levels, const unsigned char* texels);
    // Allocates a CubeMapFormat cube of width × height per face with `levels` mip levels and draws
    // every face of every level with `pass` (time 0). With `levelZero`, a cube of the same face
    // size, level 0 is a copy of its level 0 and drawing starts at level 1. Answers false when
    // work.keepGoing stopped it.
    bool render(int32_t width, int32_t height, int32_t levels, const ShaderPass& pass, const TiledWork& work = {},
                const CubeMapTarget* levelZero = nullptr);
    void bind() const;
    void release();
};

struct EnvironmentProbe {
    const char* skySource;               // fragment source of the sky; null: the scene has no probe
    const EnvironmentProbe* sameSkyAs;   // an earlier probe with the same sky whose maps this one takes, or null
    CubeMapTarget radiance{RadianceUnit};      // the sky
    CubeMapTarget irradiance{IrradianceUnit};  // cosine-filtered sky
    CubeMapTarget specular{SpecularUnit};      // GGX-filtered sky, one level per roughness
    bool ownsMaps = false;                  // false while the maps are sameSkyAs's (or none)

    constexpr explicit EnvironmentProbe(const char* skySource_, const EnvironmentProbe* sameSkyAs_ = nullptr)
        : skySource(skySource_), sameSkyAs(sameSkyAs_) {}

    bool hasSky() const { return skySource != nullptr; }

    // Draws the sky into the radiance cube and filters it into the other two, or takes the maps
    // of sameSkyAs when that probe has them already. Leaves the radiance cube on RadianceUnit. Answers
    // false when the sky source does not compile (described in `diagnostic`) or when
    // settings.work.keepGoing stopped the work (diagnostic empty).
    bool precompute(const ShaderPass& irradiancePass, const ShaderPass& prefilterPass, std::string& diagnostic,
                    const IblSettings& settings = {});
    // Puts the three cubes on their units.
    void bind() const;
    void release();
};

// The split-sum BRDF table on BrdfUnit: pixel (x, y) holds scale and bias of F0 at
// roughness x and N·V y (pixel centres), as BrdfFormat.
struct BrdfLut {
    uint32_t texture = 0;  // GL texture name

    // Allocates and draws the table. Answers false when its source does not compile (described in
    // `diagnostic`) or when settings.work.keepGoing stopped the work.
    bool create(std::string& diagnostic, const IblSettings& settings = {});
    // Makes the texture, bound on BrdfUnit: BrdfFormat, size × size, filtered; `texels` (RG half
    // floats) fills it, null leaves it to be drawn.
    void allocate(int32_t size, const unsigned char* texels);
    void release();
};

// The two filter passes that every probe shares: the driver compiles them once and releases them
// at shutdown.
ShaderPass makeIrradiancePass();
ShaderPass makePrefilterPass();
