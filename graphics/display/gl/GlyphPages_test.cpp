/*
 * Checks the life cycle of glyph pages: adding pages and slots, then dropping them through
 * reset(), clear() and destruction. Helpers build pages with known GL names and slots with known
 * contents, so a test can tell which names were deleted and which slots were emptied. Tests
 * without GL pass a null owner; the deletion test hooks glDeleteTextures on a recording GL
 * instead.
 */
#include "graphics/display/gl/GlyphPages.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/RectPacker.h"
#include "graphics/display/gl/TextureStoreBase.h"
#include "graphics/testing/RecordingGL.h"

namespace graphics {
namespace {

// Names start at 40 again on each call, which is why pages added after a reset are expected to be
// 40 once more. Each tree gets one placement, so a tree in use is dropped too.
void addPages(GlyphPages& pages, int count) {
    for (int i = 0; i < count; ++i) {
        auto texture = std::make_unique<GLTexture>();
        texture->glName = 40 + i;
        auto tree = std::make_unique<RectPacker>();
        tree->reset(256, 256);
        ASSERT_NE(tree->place(10, 12), nullptr);
        pages.addPage(std::move(texture), std::move(tree));
    }
}

// Each field differs from its empty value, so expectEmpty() notices a field that wasn't reset.
GlyphSlot filledSlot(std::int32_t page) {
    GlyphSlot slot;
    slot.placement[0] = 17;
    slot.placement[1] = 33;
    slot.glyph[0] = page;
    slot.glyph[1] = 5;
    slot.glyph[2] = 0;
    return slot;
}

void expectEmpty(const GlyphSlot& slot) {
    EXPECT_EQ(slot.placement[0], 0);
    EXPECT_EQ(slot.placement[1], 0);
    EXPECT_EQ(slot.glyph[0], -1);
    EXPECT_EQ(slot.glyph[1], -1);
    EXPECT_EQ(slot.glyph[2], -1);
    EXPECT_TRUE(slot.isEmpty());
}

TEST(GlyphPages, StartsWithoutPagesAndKeepsItsOwner) {
    // A made-up address that is only compared. With no pages, the destructor's reset has no name
    // to delete and doesn't follow the pointer.
    auto* owner = reinterpret_cast<GLState*>(0x1000);
    GlyphPages pages(owner);
    EXPECT_EQ(pages.owner(), owner);
    EXPECT_EQ(pages.pageCount(), 0u);
    EXPECT_EQ(pages.slotCount(), 0u);
    EXPECT_EQ(pages.currentPage(), -1);
    EXPECT_EQ(pages.flag(), 0);
    EXPECT_TRUE(GlyphSlot{}.isEmpty());
}

// The pages' memory going away is checked by the sanitizer's leak report.
TEST(GlyphPages, ResetDropsThePagesAndEmptiesEverySlotButKeepsThem) {
    // The slots outlive the pages, as registered slots must: the pages'
    // destruction empties them once more.
    GlyphSlot a = filledSlot(0);
    GlyphSlot b = filledSlot(2);
    GlyphPages pages(nullptr);
    addPages(pages, 3);
    pages.addSlot(&a);
    pages.addSlot(&b);
    pages.setCurrentPage(2);
    pages.setFlag(1);
    ASSERT_EQ(pages.pageCount(), 3u);
    EXPECT_EQ(pages.pageTexture(1)->glName, 41);
    EXPECT_EQ(pages.pageTree(2)->pageWidth(), 256);

    pages.reset();
    EXPECT_EQ(pages.pageCount(), 0u);
    EXPECT_EQ(pages.currentPage(), -1);
    expectEmpty(a);
    expectEmpty(b);
    EXPECT_EQ(pages.slotCount(), 2u);
    EXPECT_EQ(pages.slot(1), &b);
    // reset() leaves the flag alone, unlike the current page.
    EXPECT_EQ(pages.flag(), 1);

    // Pages can be built again after a reset.
    addPages(pages, 1);
    EXPECT_EQ(pages.pageCount(), 1u);
    EXPECT_EQ(pages.pageTexture(0)->glName, 40);
}

TEST(GlyphPages, DroppingThePagesDeletesTheirGLNamesThroughTheOwner) {
    RecordingGL gl;
    GLState state(gl);
    std::vector<GLuint> deleted;
    gl.onCall("glDeleteTextures", [&](const GLCall& call) -> std::int64_t {
        // Argument 1 is the array of names. Reading its first entry is enough because reset()
        // deletes one name per call.
        deleted.push_back(*static_cast<const GLuint*>(call.pointer(1)));
        return 0;
    });
    // Adds a page whose texture never got a GL name; reset() must skip it, leaving just 40 and 41
    // in the list.
    const auto nameless = [](GlyphPages& pages) {
        pages.addPage(std::make_unique<GLTexture>(), std::make_unique<RectPacker>());
    };
    {
        GlyphPages pages(&state);
        addPages(pages, 2);
        nameless(pages);
        pages.reset();
        EXPECT_EQ(deleted, (std::vector<GLuint>{40, 41}));

        deleted.clear();
        addPages(pages, 1);
        pages.clear();
        EXPECT_EQ(deleted, (std::vector<GLuint>{40}));

        deleted.clear();
        // Left for the destructor at the end of the block, which must delete the name as well.
        addPages(pages, 1);
    }
    EXPECT_EQ(deleted, (std::vector<GLuint>{40}));
}

TEST(GlyphPages, ClearAlsoForgetsTheSlots) {
    GlyphPages pages(nullptr);
    addPages(pages, 2);
    // Declared after the pages, this slot is destroyed before them. That works because clear() has
    // unregistered it by then; the pages' destructor writes to the slots it still knows.
    GlyphSlot a = filledSlot(1);
    pages.addSlot(&a);
    pages.setCurrentPage(1);
    pages.clear();
    EXPECT_EQ(pages.pageCount(), 0u);
    EXPECT_EQ(pages.slotCount(), 0u);
    EXPECT_EQ(pages.currentPage(), -1);
    expectEmpty(a);

    // A forgotten slot is left alone by later resets.
    a = filledSlot(0);
    // Had clear() kept the registration, this would empty the slot again.
    pages.reset();
    EXPECT_EQ(a.glyph[0], 0);
    EXPECT_EQ(a.placement[0], 17);
}

TEST(GlyphPages, DestructionEmptiesTheSlotsItStillKnows) {
    GlyphSlot kept = filledSlot(0);
    {
        GlyphPages pages(nullptr);
        addPages(pages, 2);
        pages.addSlot(&kept);
    }
    expectEmpty(kept);
}

}  // namespace
}  // namespace graphics
