/*
 * Keeps page textures and their packing trees in two parallel owning vectors, next to a list of
 * borrowed slots. The destructor and clear() both go through reset(), so GL names, page objects
 * and slot contents are dropped together, and pages can be added again afterwards.
 */
#include "graphics/display/gl/GlyphPages.h"

#include <new>

#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/RectPacker.h"
#include "graphics/display/gl/TextureStoreBase.h"

namespace graphics {

GlyphPages::~GlyphPages() {
    reset();
    pageTextures_.clearAndFree();
    pageTrees_.clearAndFree();
    slots_.clearAndFree();
}

void GlyphPages::addPage(std::unique_ptr<GLTexture> texture, std::unique_ptr<RectPacker> tree) {
    // Both or neither: the two vectors stay page for page.
    if (!pageTextures_.reserve(pageTextures_.size() + 1) || !pageTrees_.reserve(pageTrees_.size() + 1))
        throw std::bad_alloc();
    // Ownership is let go only after both reserves succeeded; if one fails, the unique_ptrs still
    // free the page.
    pageTextures_.pushBack(texture.release());
    pageTrees_.pushBack(tree.release());
}

void GlyphPages::addSlot(GlyphSlot* slot) {
    if (!slots_.pushBack(slot)) throw std::bad_alloc();
}

void GlyphPages::reset() {
    for (std::uint32_t i = 0; i < pageTextures_.size(); ++i) {
        GLTexture* page = pageTextures_[i];
        // A glName of -1 means the texture has no GL name to delete.
        if (owner_ != nullptr && page != nullptr && page->glName != -1) {
            const GLuint name = static_cast<GLuint>(page->glName);
            owner_->functions().glDeleteTextures(1, &name);
        }
        delete page;
    }
    for (std::uint32_t i = 0; i < pageTrees_.size(); ++i) delete pageTrees_[i];
    pageTextures_.resize(0);
    pageTrees_.resize(0);
    currentPage_ = -1;
    // Writes through the registered pointers, so each slot must still be alive here.
    for (std::uint32_t i = 0; i < slots_.size(); ++i) *slots_[i] = GlyphSlot{};
}

void GlyphPages::clear() {
    reset();
    slots_.resize(0);
}

}  // namespace graphics
