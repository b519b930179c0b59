// RenderTarget: one framebuffer with one or two float colour textures, sized as the full
// frame divided by 2^sizeShift. Each texture lives on its own texture unit
// (FirstTargetUnit + unitIndex) from create to release, so later passes read it through a fixed
// sampler binding. After every draw, finishRender binds each attachment that has mip levels again
// on its unit to rebuild them: one texture bind per such attachment per draw. Construction only stores:
// targets live in static tables built before any GL context exists.
#pragma once

#include "render/shader_pass.h"
#include "render/target_precision.h"

#include <cstddef>
#include <cstdint>

struct AttachmentSpec {
    int32_t channels;       // 1, 2 or 3 channels; any other value gives 4
    int32_t unitIndex;      // the texture lives on texture unit FirstTargetUnit + unitIndex
    int32_t coarsestShift;  // size shift of the coarsest mip level, relative to the full frame
};


// GL texture format of an attachment, by its channel count: one GL promises to render into, so
// three channels take four (RGB16F is not colour-renderable everywhere).
struct TextureFormat {
    int32_t internalFormat;  // GL_R16F, GL_RG16F or GL_RGBA16F (the 32F ones at Float)
    uint32_t format;         // GL_RED, GL_RG or GL_RGBA
};
TextureFormat textureFormat(int32_t channels, TargetPrecision precision = TargetPrecision::Half);

constexpr int32_t MaxAttachments = 2;

struct RenderTarget {
    int32_t width = 0;                      // pixels, set by create
    int32_t height = 0;                     // pixels, set by create
    int32_t sizeShift;                      // the full frame is divided by 2^sizeShift
    int32_t attachmentCount;                // colour attachments, 1 … MaxAttachments
    const AttachmentSpec* attachments;      // static list of attachmentCount entries; not owned
    uint32_t framebuffer = 0;               // GL framebuffer name
    uint32_t textures[MaxAttachments] = {};  // GL texture names, one per attachment

    constexpr RenderTarget(int32_t sizeShift_, int32_t attachmentCount_, const AttachmentSpec* attachments_)
        : sizeShift(sizeShift_), attachmentCount(attachmentCount_), attachments(attachments_) {}

    // Highest mip level of attachment i; 0 means a single level.
    int32_t highestLevel(int32_t i) const { return attachments[i].coarsestShift - sizeShift; }

    // Makes the framebuffer and the textures for a full frame of fullWidth × fullHeight pixels and
    // leaves the framebuffer bound.
    void create(int32_t fullWidth, int32_t fullHeight, TargetPrecision precision = TargetPrecision::Half);
    // Binds the framebuffer and sets the viewport to the whole target.
    void bind() const;
    // Call after each draw into the target: rebuilds the mip levels that later passes read.
    void finishRender() const;
    void release();
};
