#include "graphics/display/gl/TextureStore.h"

#include <algorithm>
#include <memory>
#include <new>

#include "graphics/display/gl/GLState.h"
#include "graphics/raster/core/Painter.h"

namespace graphics {
namespace {

constexpr std::int32_t kAtlasPageLimit = 512;
constexpr std::int32_t kWholeEdge = 0x10000;
constexpr GLuint kNoName = 0xFFFFFFFFu;
// Surface format of 32-bit pixels, uploaded as RGBA; every other format goes
// up as RGB 5-6-5.
constexpr std::int32_t kFormat32 = 1;

struct UploadFormat {
    GLenum format;
    GLenum type;
    std::uint8_t bytes;
};

UploadFormat uploadFormatOf(std::int32_t surfaceFormat) {
    if (surfaceFormat == kFormat32) return {gl::kRgba, gl::kUnsignedByte, 4};
    return {gl::kRgb, gl::kUnsignedShort565, 2};
}

// The distance GL assumes between the rows of client pixels: its default
// unpack alignment of 4 bytes.
std::int32_t glRowBytes(std::int32_t width, std::int32_t bytesPerTexel) {
    return (width * bytesPerTexel + 3) / 4 * 4;
}

// The exponent of the smallest power of two not below n (n >= 1).
std::int32_t log2Ceiling(std::int32_t n) {
    std::int32_t exponent = 0;
    while ((std::int32_t{1} << exponent) < n) ++exponent;
    return exponent;
}

// The edge of a tiled image's texture: the tiles plus two texels between
// every two neighbours.
std::int32_t tiledSpan(std::int32_t count, const std::int32_t* edges) {
    return 2 * count + (edges[count] - edges[0]) - 2;
}

// A grid the tile upload can walk without leaving the image.
bool gridFits(std::int32_t count, const std::int32_t* edges, std::int32_t limit) {
    if (count < 1 || edges == nullptr || edges[0] < 0) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        if (edges[i + 1] <= edges[i]) return false;
    }
    return edges[count] <= limit;
}

}  // namespace

TextureStore::TextureStore(GLState& glState) : glState_(glState) {}

TextureStore::~TextureStore() {
    for (std::uint32_t i = 0; i < textures_.size(); ++i) {
        GLTexture* left = textures_[i];
        if (left == nullptr || left->glName == -1) continue;
        const GLuint name = static_cast<GLuint>(left->glName);
        glState_.functions().glDeleteTextures(1, &name);
    }
}

std::int32_t TextureStore::frameCounter() const { return glState_.frameCounter(); }

std::int32_t TextureStore::maxTextureSize() { return std::min(glState_.maxTextureSize(), kAtlasPageLimit); }

std::int32_t TextureStore::textureByteSize(const GLTexture& texture, bool mipmapped) {
    const std::int64_t a = texture.log2Width;
    const std::int64_t b = texture.log2Height;
    const std::int64_t p = texture.bytesPerTexel;
    if (!mipmapped) return static_cast<std::int32_t>((std::int64_t{1} << (a + b)) * p);
    if (a == b) return static_cast<std::int32_t>(p * ((std::int64_t{1} << (2 * (a + 1))) - 1) / 3);
    const std::int64_t m = std::min(a, b);
    const std::int64_t d = a > b ? a - b : b - a;
    const std::int64_t pyramid = (std::int64_t{1} << (d + 2)) * (((std::int64_t{1} << (2 * m)) - 1) / 3) +
                                 (std::int64_t{1} << (d + 1)) - 1;
    return static_cast<std::int32_t>(p * pyramid);
}

void TextureStore::dropTexture(std::int32_t index) {
    GLTexture* dropped = texture(index);
    if (dropped == nullptr) return;
    textures_[static_cast<std::uint32_t>(index)] = nullptr;
    if (dropped->glName != -1) {
        const GLuint name = static_cast<GLuint>(dropped->glName);
        glState_.functions().glDeleteTextures(1, &name);
    }
    delete dropped;
}

void TextureStore::release(std::int32_t index) {
    TextureEntry* record = entry(index);
    if (record == nullptr) return;
    entries_[static_cast<std::uint32_t>(index)] = nullptr;

    if (const GLTexture* held = texture(record->texIndex)) {
        bool shared = false;
        if ((record->flags & TextureEntry::kAtlas) != 0) {
            for (std::uint32_t i = 0; i < entries_.size() && !shared; ++i) {
                shared = entries_[i] != nullptr && entries_[i]->texIndex == record->texIndex;
            }
            if (!shared) {
                for (std::uint32_t i = 0; i < pages_.size(); ++i) {
                    if (pages_[i].textureIndex != record->texIndex) continue;
                    pages_[i].packer.reset();
                    pages_[i].textureIndex = -1;
                }
            }
        }
        if (!shared) {
            textureBytes_ -= textureByteSize(*held, (record->flags & TextureEntry::kMipmapped) != 0);
            dropTexture(record->texIndex);
        }
    }
    if (record->ownerIndex != nullptr) *record->ownerIndex = -1;
    delete record;
}

void TextureStore::releaseAll() {
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        TextureEntry* record = entries_[i];
        if (record == nullptr) continue;
        if ((record->flags & TextureEntry::kAtlas) == 0) dropTexture(record->texIndex);
        record->texIndex = -1;
    }
    for (std::uint32_t i = 0; i < pages_.size(); ++i) dropTexture(pages_[i].textureIndex);
    // A texture that neither an entry nor a page names would otherwise keep
    // its GL name for good.
    for (std::uint32_t i = 0; i < textures_.size(); ++i) dropTexture(static_cast<std::int32_t>(i));
    textures_.clearAndFree();
    pages_.clearAndFree();
    textureBytes_ = 0;
}

bool TextureStore::load(std::int32_t index) {
    TextureEntry* record = entry(index);
    if (record == nullptr) return false;
    const bool keepsTexture = (record->flags & (TextureEntry::kAtlas | TextureEntry::kStatic)) != 0;
    // A source that only asks for the allocation at first gets one more pass
    // that fills the texture from its dirty region; one, so that a source
    // that never delivers pixels cannot keep the load going round.
    bool refilling = false;
    for (;;) {
        const GLTexture* current = texture(record->texIndex);
        if (current != nullptr && current->glName != -1) {
            if (record->source == nullptr) return true;
            if (updateFromDirtyRegion(*record, *current)) return true;
            record->source->finish();
            if (keepsTexture || refilling) return true;
        }
        const LoadResult result = fullLoad(*record);
        if (result != LoadResult::kAllocatedOnly) return result == LoadResult::kLoaded;
        if (refilling) return true;
        refilling = true;
    }
}

bool TextureStore::updateFromDirtyRegion(TextureEntry& record, const GLTexture& texture) {
    TextureSource& source = *record.source;
    TextureRect region;
    Painter* changed = source.dirtyRegion(region);
    if (changed == nullptr) return false;
    const Surface* surface = changed->target;
    const TextureRect& rect = record.rect;
    const std::int32_t left = std::max(region.left, rect.left);
    const std::int32_t top = std::max(region.top, rect.top);
    const std::int32_t right = std::min(region.right, rect.right);
    const std::int32_t bottom = std::min(region.bottom, rect.bottom);
    if (surface != nullptr && surface->hasPixels() && right > left && bottom > top) {
        const std::int32_t shiftX = 16 - texture.log2Width;
        const std::int32_t shiftY = 16 - texture.log2Height;
        // Never more texels than the painter holds: GL would read past them.
        const std::int32_t width = std::min((right - left) >> shiftX, surface->width);
        const std::int32_t height = std::min((bottom - top) >> shiftY, surface->height);
        if (width > 0 && height > 0) {
            const UploadFormat format = uploadFormatOf(surface->format);
            const GLFunctionTable& gl = glState_.functions();
            const std::int32_t x = left >> shiftX;
            const std::int32_t y = top >> shiftY;
            gl.glBindTexture(gl::kTexture2D, static_cast<GLuint>(texture.glName));
            if (surface->stride == glRowBytes(width, format.bytes)) {
                gl.glTexSubImage2D(gl::kTexture2D, 0, x, y, width, height, format.format, format.type,
                                   surface->pixels);
            } else {
                // Rows of another length than the upload's (a narrower
                // region, or a stride of the painter's own): GL ES cannot
                // skip to the next row, so they go up one by one.
                for (std::int32_t row = 0; row < height; ++row) {
                    if (format.bytes == 4) {
                        glState_.uploadRowRGBA(surface->pixels, 0, row, x, y + row, width, surface->stride);
                    } else {
                        glState_.uploadRow565(surface->pixels, 0, row, x, y + row, width, surface->stride);
                    }
                }
            }
        }
    }
    source.finish();
    return true;
}

TextureStore::LoadResult TextureStore::fullLoad(TextureEntry& record) {
    TextureSource* source = record.source;
    if (source == nullptr) return LoadResult::kFailed;
    const auto fail = [source] {
        source->finish();
        return LoadResult::kFailed;
    };
    const Painter* image = source->produce();
    if (image == nullptr || image->target == nullptr) return fail();
    const Surface& surface = *image->target;
    const UploadFormat format = uploadFormatOf(surface.format);
    const void* pixels = surface.pixels;
    const std::int32_t sourceWidth = surface.width;
    std::int32_t width = surface.width;
    std::int32_t height = surface.height;
    if (width < 1 || height < 1) return fail();
    // Every upload below reads the image's rows the distance apart that GL
    // assumes; an image laid out otherwise would go up garbled.
    if (pixels != nullptr && surface.stride != glRowBytes(width, format.bytes)) return fail();

    const bool atlas = (record.flags & TextureEntry::kAtlas) != 0;
    const bool tiled = (record.flags & TextureEntry::kTiled) != 0;
    const bool pad = (record.flags & (TextureEntry::kPadEdges | TextureEntry::kTiled)) != 0;
    const bool mipmapped = (record.flags & TextureEntry::kMipmapped) != 0;

    // Without a grid a tiled image goes up whole, its edges padded.
    const TileGrid* grid = tiled ? source->tileGrid() : nullptr;
    if (grid != nullptr) {
        if (!gridFits(grid->columns, grid->columnEdges, width) ||
            !gridFits(grid->rows, grid->rowEdges, height)) {
            return fail();
        }
        width = tiledSpan(grid->columns, grid->columnEdges);
        height = tiledSpan(grid->rows, grid->rowEdges);
    }
    // GL could not make the texture, and the 16.16 rectangle could not
    // describe it.
    const std::int32_t largest = glState_.maxTextureSize();
    if (width > largest || height > largest) return fail();

    // Texture choice.
    GLTexture* target = texture(record.texIndex);
    if (target == nullptr) record.texIndex = -1;
    bool isNew = target == nullptr;
    bool placed = false;
    std::int32_t page = -1;
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (isNew && atlas) {
        page = allocateInPage(width, height, format.bytes, &x, &y, 1);
        if (page < 0) return fail();
        placed = true;
        if (GLTexture* shared = texture(pages_[static_cast<std::uint32_t>(page)].textureIndex)) {
            target = shared;
            isNew = false;
        }
    }
    // A load that fails from here on leaves the entry as it found it: an
    // atlas place goes back to its page, which the next attempt would
    // otherwise not find free again, and the rect keeps describing the
    // texture the entry still has.
    const TextureRect previousRect = record.rect;
    const auto giveUp = [&] {
        if (placed) freeInPage(page, x, y);
        record.rect = previousRect;
        return fail();
    };
    std::unique_ptr<GLTexture> created;
    if (isNew) {
        created.reset(new (std::nothrow) GLTexture);
        if (!created) return giveUp();
        GLuint name = kNoName;
        glState_.functions().glGenTextures(1, &name);
        // Name 0 is GL's default texture, never one of ours.
        if (name == kNoName || name == 0) return giveUp();
        created->glName = static_cast<std::int32_t>(name);
        target = created.get();
    }
    const std::int32_t oldBytes = isNew ? 0 : textureByteSize(*target, mipmapped);

    // Size.
    const std::int32_t log2Width = log2Ceiling(width);
    const std::int32_t log2Height = log2Ceiling(height);
    const std::int32_t wantedLog2Width = atlas ? log2Ceiling(maxTextureSize()) : log2Width;
    const std::int32_t wantedLog2Height = atlas ? wantedLog2Width : log2Height;
    bool allocate =
        placed || isNew || (!atlas && (target->log2Width != log2Width || target->log2Height != log2Height));
    if (!allocate) {
        const TextureRect& rect = record.rect;
        allocate = ((rect.right - rect.left) >> (16 - target->log2Width)) != width ||
                   ((rect.bottom - rect.top) >> (16 - target->log2Height)) != height;
    }

    // Whether GL storage was (re)defined, in which case the texel size is
    // the image's from now on.
    bool defined = false;
    if (allocate) {
        const std::int32_t previousLog2Width = target->log2Width;
        const std::int32_t previousLog2Height = target->log2Height;
        target->log2Width = wantedLog2Width;
        target->log2Height = wantedLog2Height;
        const std::int32_t shiftX = 16 - wantedLog2Width;
        const std::int32_t shiftY = 16 - wantedLog2Height;
        record.rect = {x << shiftX, y << shiftY, (x + width) << shiftX, (y + height) << shiftY};
        const std::int32_t textureWidth = std::int32_t{1} << wantedLog2Width;
        const std::int32_t textureHeight = std::int32_t{1} << wantedLog2Height;
        const GLFunctionTable& gl = glState_.functions();
        const auto defineEmpty = [&] {
            gl.glTexImage2D(gl::kTexture2D, 0, static_cast<GLint>(format.format), textureWidth, textureHeight,
                            0, format.format, format.type, nullptr);
            defined = true;
        };
        gl.glBindTexture(gl::kTexture2D, static_cast<GLuint>(target->glName));
        if (atlas) {
            if (isNew) defineEmpty();
            if (pixels != nullptr) {
                gl.glTexSubImage2D(gl::kTexture2D, 0, x, y, width, height, format.format, format.type,
                                   pixels);
                glState_.uploadBorder(pixels, width, height, format.format, format.type, x, y);
            }
        } else if (grid != nullptr) {
            defineEmpty();
            if (format.bytes == 4) {
                glState_.uploadTilesRGBA(pixels, *grid, sourceWidth, textureWidth, textureHeight);
            } else {
                glState_.uploadTiles565(pixels, *grid, sourceWidth, textureWidth, textureHeight);
            }
        } else if (record.rect.right - record.rect.left == kWholeEdge &&
                   record.rect.bottom - record.rect.top == kWholeEdge) {
            gl.glTexImage2D(gl::kTexture2D, 0, static_cast<GLint>(format.format), width, height, 0,
                            format.format, format.type, pixels);
            defined = true;
        } else {
            defineEmpty();
            if (pixels != nullptr) {
                gl.glTexSubImage2D(gl::kTexture2D, 0, 0, 0, width, height, format.format, format.type,
                                   pixels);
                if (pad) {
                    glState_.padEdges(pixels, width, height, textureWidth, textureHeight, format.format,
                                      format.type);
                }
            }
        }

        if (gl.glGetError() == gl::kOutOfMemory) {
            if (isNew) {
                // The name is GL's to take back too, not only the record.
                const GLuint name = static_cast<GLuint>(created->glName);
                gl.glDeleteTextures(1, &name);
            } else {
                // A failed glTexImage2D leaves the old storage in place; the
                // size and the rect must keep describing it.
                target->log2Width = previousLog2Width;
                target->log2Height = previousLog2Height;
                source->rectangleReady(previousRect);
            }
            return giveUp();
        }

        if (isNew) {
            if (!textures_.pushBack(created.get())) {
                const GLuint name = static_cast<GLuint>(created->glName);
                gl.glDeleteTextures(1, &name);
                return giveUp();
            }
            created.release();
            record.texIndex = static_cast<std::int32_t>(textures_.size() - 1);
            if (placed) pages_[static_cast<std::uint32_t>(page)].textureIndex = record.texIndex;
        } else if (placed) {
            record.texIndex = pages_[static_cast<std::uint32_t>(page)].textureIndex;
        }
        source->rectangleReady(record.rect);
    }

    // Accounting.
    if (defined) target->bytesPerTexel = format.bytes;
    textureBytes_ += textureByteSize(*target, mipmapped) - oldBytes;
    source->finish();
    return pixels != nullptr ? LoadResult::kLoaded : LoadResult::kAllocatedOnly;
}

}  // namespace graphics
