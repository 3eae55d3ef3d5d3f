// The bookkeeping half of the GL texture store: the records of the images
// that want a texture, the textures themselves and the atlas pages that
// small images share.  The GL half (uploads, deletion, sizes) derives from
// it; the texture cache and the image owners of the 3D map talk to it
// through records and TextureSource.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/Vector.h"
#include "graphics/display/gl/RectPacker.h"

namespace graphics {

class Painter;

// A rectangle of a texture in 16.16 fractions of its edges (0x10000 is the
// whole edge).
struct TextureRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// How a large image is cut into tiles: tile (i, j) covers columnEdges[j] ..
// columnEdges[j + 1] x rowEdges[i] .. rowEdges[i + 1] of the image.  The edge
// arrays (columns + 1 and rows + 1 ascending pixel positions) stay the
// source's.
struct TileGrid {
    std::int32_t columns = 0;
    const std::int32_t* columnEdges = nullptr;
    std::int32_t rows = 0;
    const std::int32_t* rowEdges = nullptr;
};

// What produces the pixels of one record's texture.
class TextureSource {
public:
    virtual ~TextureSource() = default;
    // The painter holding the image (the source's), or null.
    virtual Painter* produce() = 0;
    // Ends the store's use of the source: called once after every pass of a
    // load that reached the source.
    virtual void finish() = 0;
    // The tiles of a tiled image, or null.
    virtual const TileGrid* tileGrid() = 0;
    // Where the image lies in its texture after an upload.
    virtual void rectangleReady(const TextureRect& rect) = 0;
    // A painter holding changed pixels, with the region they cover in 16.16
    // fractions of the texture (as TextureEntry::rect), or null when nothing
    // changed.  The store clips the region to the entry's rect and uploads
    // the painter's pixels from its first one to the clipped region's
    // top-left texel.
    virtual Painter* dirtyRegion(TextureRect& region) = 0;
};

// One image that wants a texture.
struct TextureEntry {
    // Bits of flags.
    static constexpr std::uint32_t kMipmapped = 1;  // counted with its mip pyramid
    static constexpr std::uint32_t kAtlas = 2;      // placed in a shared atlas page
    static constexpr std::uint32_t kStatic = 4;     // never reloaded once it has a texture
    static constexpr std::uint32_t kPadEdges = 8;   // the image's last row and column repeated
    static constexpr std::uint32_t kTiled = 16;     // uploaded tile by tile (pads edges too)

    // Index into the store's textures, -1 while the entry has none.
    std::int32_t texIndex = -1;
    std::uint32_t flags = 0;
    TextureSource* source = nullptr;
    // The owner's variable holding this entry's index; set to -1 when the
    // entry goes away.
    std::int32_t* ownerIndex = nullptr;
    // Where the image lies in the texture.
    TextureRect rect;
};

struct GLTexture {
    // -1 until glGenTextures gave a name.
    std::int32_t glName = -1;
    std::int32_t log2Width = 0;
    std::int32_t log2Height = 0;
    // 4 for RGBA, 2 for RGB 5-6-5.
    std::uint8_t bytesPerTexel = 0;
};

// An atlas page: the packing tree of a square texture and the index of that
// texture in the store (-1 while the page has none yet).  A page holds
// images of one texel format, that of its texture.
struct AtlasPage {
    std::unique_ptr<RectPacker> packer;
    std::int32_t textureIndex = -1;
    // 4 for RGBA, 2 for RGB 5-6-5, as GLTexture::bytesPerTexel.
    std::uint8_t bytesPerTexel = 0;
};

class TextureStoreBase {
public:
    TextureStoreBase() = default;
    virtual ~TextureStoreBase();
    TextureStoreBase(const TextureStoreBase&) = delete;
    TextureStoreBase& operator=(const TextureStoreBase&) = delete;

    // Drops the entry at the index (and its texture unless an atlas page
    // still serves other entries); writes -1 to the owner's variable.
    virtual void release(std::int32_t index) = 0;
    // Drops every texture; the entries stay and get new textures on their
    // next load.
    virtual void releaseAll() = 0;
    // The stamp of the frame being drawn (the GL state's frame counter).
    virtual std::int32_t frameCounter() const = 0;
    // Bytes of all textures.
    virtual std::int32_t textureBytes() const { return 0; }
    // The edge of a new atlas page.
    virtual std::int32_t maxTextureSize() = 0;
    // Makes the entry's texture exist and be up to date; false when the
    // caller must draw without it.
    virtual bool load(std::int32_t index) = 0;

    // Appends an entry {no texture, flags, source, owner's variable}, writes
    // its index through ownerIndex and answers 1.
    std::int32_t addRecord(std::uint32_t flags, TextureSource* source, std::int32_t* ownerIndex);
    // The GL name of the texture that serves the entry, loading it first;
    // -1 for index -1 or when the load fails.
    std::int32_t textureName(std::int32_t index, TextureSource* source);

    // Reserves a w x h place with a one-texel border on every side in an
    // atlas page of the texel format (the box rounded up to a multiple of
    // alignment when that is not 1): the first page of that format that
    // takes it, else a new page of maxTextureSize() on a side.  Answers the
    // page's index and writes the place inside the border, or answers -1
    // when nothing takes it.
    std::int32_t allocateInPage(std::int32_t width, std::int32_t height, std::uint8_t bytesPerTexel,
                                std::int32_t* x, std::int32_t* y, std::int32_t alignment);
    // Gives back a place that allocateInPage answered, when nothing was
    // placed after it in that page; a page left empty and without a texture
    // frees its slot.
    void freeInPage(std::int32_t page, std::int32_t x, std::int32_t y);

    // Advanced once per drawn frame by the scene host.
    std::uint32_t frameNumber() const { return frameNumber_; }
    void advanceFrame() { ++frameNumber_; }

    std::uint32_t entryCount() const { return entries_.size(); }
    // Null for an index out of range or a released entry.
    TextureEntry* entry(std::int32_t index) const;
    std::uint32_t textureCount() const { return textures_.size(); }
    GLTexture* texture(std::int32_t index) const;
    std::uint32_t pageCount() const { return pages_.size(); }
    const AtlasPage& page(std::uint32_t index) const { return pages_[index]; }

protected:
    std::uint32_t frameNumber_ = 0;
    // Owned; a released entry's slot is null.
    os::Vector<TextureEntry*> entries_;
    // Owned; a dropped texture's slot is null.
    os::Vector<GLTexture*> textures_;
    os::Vector<AtlasPage> pages_;
};

}  // namespace graphics
