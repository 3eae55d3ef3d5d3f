// The texture pages into which GL text drawing packs the glyphs of map
// labels, and the slots through which the labels find their glyphs there.
// Dropping the pages deletes their GL names through the owner's function
// table, so it must happen while the owner's context is current: the scene
// host resets the pages before its context goes.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/Vector.h"

namespace graphics {

class GLState;
class RectPacker;
struct GLTexture;

// Where a label's glyph lies in the pages.  The record is the label's; the
// pages only mark it empty when the glyph's page goes away.
struct GlyphSlot {
    std::int32_t placement[2] = {0, 0};
    // All -1 while the slot holds no glyph.
    std::int32_t glyph[3] = {-1, -1, -1};

    bool isEmpty() const { return glyph[0] == -1 && glyph[1] == -1 && glyph[2] == -1; }
};

class GlyphPages {
public:
    explicit GlyphPages(GLState* owner) : owner_(owner) {}
    // Drops the pages and marks the registered slots empty.
    ~GlyphPages();
    GlyphPages(const GlyphPages&) = delete;
    GlyphPages& operator=(const GlyphPages&) = delete;

    // Takes over a page: its texture and the tree that packs it.
    void addPage(std::unique_ptr<GLTexture> texture, std::unique_ptr<RectPacker> tree);
    // The slot stays the caller's; it must outlive its registration.
    void addSlot(GlyphSlot* slot);

    // Drops every page, deleting the GL names the pages have (without an
    // owner nothing is deleted); the slots stay registered, emptied.
    void reset();
    // Drops every page as reset() does and forgets the slots (after
    // emptying them).
    void clear();

    GLState* owner() const { return owner_; }
    std::uint32_t pageCount() const { return pageTextures_.size(); }
    GLTexture* pageTexture(std::uint32_t index) const { return pageTextures_[index]; }
    RectPacker* pageTree(std::uint32_t index) const { return pageTrees_[index]; }
    std::uint32_t slotCount() const { return slots_.size(); }
    GlyphSlot* slot(std::uint32_t index) const { return slots_[index]; }
    // -1 when no page is being filled.
    std::int32_t currentPage() const { return currentPage_; }
    void setCurrentPage(std::int32_t page) { currentPage_ = page; }
    std::uint8_t flag() const { return flag_; }
    void setFlag(std::uint8_t flag) { flag_ = flag; }

private:
    GLState* owner_;
    // Owned.
    os::Vector<GLTexture*> pageTextures_;
    // Owned.
    os::Vector<RectPacker*> pageTrees_;
    // The labels'.
    os::Vector<GlyphSlot*> slots_;
    std::int32_t currentPage_ = -1;
    std::uint8_t flag_ = 0;
};

}  // namespace graphics
