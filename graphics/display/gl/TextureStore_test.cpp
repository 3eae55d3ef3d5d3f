#include "graphics/display/gl/TextureStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/display/gl/GLState.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/RecordingGL.h"
#include "graphics/testing/TexelRecorder.h"

namespace graphics {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr std::int32_t kArgb = 1;
constexpr std::int32_t kRgb565 = 2;
using Rect4 = std::array<std::int32_t, 4>;

Rect4 asArray(const TextureRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// An image whose pixels all differ.
std::unique_ptr<Painter> makeImage(std::int32_t format, std::int32_t w, std::int32_t h) {
    auto image = std::make_unique<Painter>(format, w, h);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint32_t v = static_cast<std::uint32_t>(y * 1000 + x + 1);
            if (format == kArgb) {
                *image->target->pixel32(x, y) = v | 0x5A000000u;
            } else {
                *image->target->pixel16(x, y) = static_cast<std::uint16_t>(v);
            }
        }
    }
    return image;
}

std::uint32_t pixelOf(const Painter& image, std::int32_t x, std::int32_t y) {
    Surface& s = *image.target;
    return s.format == kArgb ? *s.pixel32(x, y) : *s.pixel16(x, y);
}

// A size without pixels: the source only asks for the texture's storage.
std::unique_ptr<Painter> makeShape(std::int32_t format, std::int32_t w, std::int32_t h) {
    auto shape = std::make_unique<Painter>(format);
    shape->target->width = w;
    shape->target->height = h;
    return shape;
}

class FakeSource final : public TextureSource {
public:
    Painter* produce() override {
        ++produced;
        return image.get();
    }
    void finish() override { ++finished; }
    const TileGrid* tileGrid() override { return grid; }
    void rectangleReady(const TextureRect& rect) override { ready.push_back(asArray(rect)); }
    // Hands out the pending change once.
    Painter* dirtyRegion(TextureRect& region) override {
        if (!dirty) return nullptr;
        region = dirtyArea;
        changed = std::move(dirty);
        return changed.get();
    }

    std::unique_ptr<Painter> image;
    const TileGrid* grid = nullptr;
    std::unique_ptr<Painter> dirty;
    TextureRect dirtyArea;
    int produced = 0;
    int finished = 0;
    std::vector<Rect4> ready;

private:
    std::unique_ptr<Painter> changed;
};

const std::initializer_list<const char*> kTextureCalls = {"glGenTextures", "glBindTexture",
                                                          "glTexImage2D",  "glTexSubImage2D",
                                                          "glGetError",    "glDeleteTextures"};

struct Rig {
    RecordingGL gl;
    TexelRecorder texels{gl};
    GLState state{gl};
    TextureStore& store = *state.textureStore();

    // Registers a source and answers its entry's index.
    std::int32_t add(FakeSource& source, std::uint32_t flags, std::int32_t& owner) {
        EXPECT_EQ(store.addRecord(flags, &source, &owner), 1);
        return owner;
    }
    std::vector<std::string> textureTrace() const { return gl.trace(kTextureCalls); }
};

TEST(TextureStore, PlainImagesGetPowerOfTwoTexturesCountedInBytes) {
    const struct {
        std::int32_t format, w, h;
        std::uint32_t flags;
        std::vector<std::string> calls;
        Rect4 rect;
        std::int32_t bytes;
    } cases[] = {
        {kRgb565,
         100,
         60,
         0,
         {"glGenTextures(1, ptr)", "glBindTexture(3553, 1)",
          "glTexImage2D(3553, 0, 6407, 128, 64, 0, 6407, 33635, null)",
          "glTexSubImage2D(3553, 0, 0, 0, 100, 60, 6407, 33635, ptr)", "glGetError()"},
         {0, 0, 0xC800, 0xF000},
         16384},
        // A power of two both ways goes up in one call with its pixels.
        {kArgb,
         64,
         64,
         0,
         {"glGenTextures(1, ptr)", "glBindTexture(3553, 1)",
          "glTexImage2D(3553, 0, 6408, 64, 64, 0, 6408, 5121, ptr)", "glGetError()"},
         {0, 0, 0x10000, 0x10000},
         16384},
        {kRgb565,
         100,
         60,
         TextureEntry::kPadEdges,
         {"glGenTextures(1, ptr)", "glBindTexture(3553, 1)",
          "glTexImage2D(3553, 0, 6407, 128, 64, 0, 6407, 33635, null)",
          "glTexSubImage2D(3553, 0, 0, 0, 100, 60, 6407, 33635, ptr)",
          "glTexSubImage2D(3553, 0, 100, 0, 1, 60, 6407, 33635, ptr)",
          "glTexSubImage2D(3553, 0, 0, 60, 101, 1, 6407, 33635, ptr)", "glGetError()"},
         {0, 0, 0xC800, 0xF000},
         16384},
        // Counted with the whole mip pyramid: 2 x (8 x (4^6 - 1) / 3 + 4 - 1).
        {kRgb565,
         128,
         64,
         TextureEntry::kMipmapped,
         {"glGenTextures(1, ptr)", "glBindTexture(3553, 1)",
          "glTexImage2D(3553, 0, 6407, 128, 64, 0, 6407, 33635, ptr)", "glGetError()"},
         {0, 0, 0x10000, 0x10000},
         21846},
    };
    for (const auto& c : cases) {
        Rig rig;
        FakeSource source;
        source.image = makeImage(c.format, c.w, c.h);
        std::int32_t owner = -1;
        const std::int32_t index = rig.add(source, c.flags, owner);
        ASSERT_TRUE(rig.store.load(index)) << c.w << " flags " << c.flags;
        EXPECT_EQ(rig.textureTrace(), c.calls) << c.w << " flags " << c.flags;
        EXPECT_EQ(asArray(rig.store.entry(index)->rect), c.rect);
        EXPECT_THAT(source.ready, ElementsAre(c.rect));
        EXPECT_EQ(rig.store.textureBytes(), c.bytes);
        EXPECT_EQ(source.finished, 1);
        EXPECT_EQ(rig.store.entry(index)->texIndex, 0);
        EXPECT_EQ(rig.texels.at(1, c.w - 1, c.h - 1), pixelOf(*source.image, c.w - 1, c.h - 1));
        // The name is served without another upload.
        rig.gl.clearCalls();
        EXPECT_EQ(rig.store.textureName(index, &source), 1);
        EXPECT_TRUE(rig.gl.trace({"glTexImage2D", "glTexSubImage2D"}).empty());
    }
}

TEST(TextureStore, TextureByteSizeCountsTheFullMipPyramid) {
    const struct {
        std::int32_t log2Width, log2Height;
        std::uint8_t bytesPerTexel;
        bool mipmapped;
        std::int32_t bytes;
    } cases[] = {
        {7, 6, 2, false, 16384},   {7, 6, 2, true, 21846},     {6, 7, 2, true, 21846},
        {6, 6, 4, true, 21844},    {0, 0, 4, true, 4},         {3, 0, 1, true, 15},
        {9, 9, 4, false, 1048576}, {10, 10, 4, true, 5592404},
    };
    for (const auto& c : cases) {
        GLTexture texture;
        texture.log2Width = c.log2Width;
        texture.log2Height = c.log2Height;
        texture.bytesPerTexel = c.bytesPerTexel;
        EXPECT_EQ(TextureStore::textureByteSize(texture, c.mipmapped), c.bytes)
            << c.log2Width << "x" << c.log2Height << " mip " << c.mipmapped;
    }
}

TEST(TextureStore, AtlasImageIsPlacedInsideAFrameOfItsEdgeTexels) {
    Rig rig;
    // A 4 x 6 box in the corner and a 5 x 6 one beside it push the next
    // box's corner to (4, 6).
    std::int32_t x = 0;
    std::int32_t y = 0;
    ASSERT_EQ(rig.store.allocateInPage(2, 4, 4, &x, &y, 1), 0);
    ASSERT_EQ(rig.store.allocateInPage(3, 4, 4, &x, &y, 1), 0);
    ASSERT_EQ(x, 5);
    ASSERT_EQ(y, 1);
    FakeSource source;
    source.image = makeImage(kArgb, 30, 20);
    std::int32_t owner = -1;
    const std::int32_t index = rig.add(source, TextureEntry::kAtlas, owner);
    ASSERT_TRUE(rig.store.load(index));
    EXPECT_THAT(rig.textureTrace(),
                ElementsAre("glGenTextures(1, ptr)", "glBindTexture(3553, 1)",
                            "glTexImage2D(3553, 0, 6408, 512, 512, 0, 6408, 5121, null)",
                            "glTexSubImage2D(3553, 0, 5, 7, 30, 20, 6408, 5121, ptr)",
                            "glTexSubImage2D(3553, 0, 4, 6, 32, 1, 6408, 5121, ptr)",
                            "glTexSubImage2D(3553, 0, 4, 27, 32, 1, 6408, 5121, ptr)",
                            "glTexSubImage2D(3553, 0, 4, 6, 1, 22, 6408, 5121, ptr)",
                            "glTexSubImage2D(3553, 0, 35, 6, 1, 22, 6408, 5121, ptr)", "glGetError()"));
    for (std::int32_t ty = 6; ty <= 27; ++ty) {
        for (std::int32_t tx = 4; tx <= 35; ++tx) {
            EXPECT_EQ(rig.texels.at(1, tx, ty),
                      pixelOf(*source.image, std::clamp(tx - 5, 0, 29), std::clamp(ty - 7, 0, 19)))
                << tx << "," << ty;
        }
    }
    EXPECT_EQ(rig.texels.written(1), std::size_t{32 * 22});
    EXPECT_EQ(asArray(rig.store.entry(index)->rect), (Rect4{5 << 7, 7 << 7, 35 << 7, 27 << 7}));
    EXPECT_EQ(rig.store.page(0).textureIndex, 0);
    EXPECT_EQ(rig.store.textureBytes(), 512 * 512 * 4);
}

TEST(TextureStore, AtlasTextureLivesWhileAnyEntryUsesIt) {
    Rig rig;
    FakeSource first;
    FakeSource second;
    first.image = makeImage(kArgb, 30, 20);
    second.image = makeImage(kArgb, 10, 10);
    std::int32_t firstOwner = -1;
    std::int32_t secondOwner = -1;
    const std::int32_t a = rig.add(first, TextureEntry::kAtlas, firstOwner);
    const std::int32_t b = rig.add(second, TextureEntry::kAtlas, secondOwner);
    ASSERT_TRUE(rig.store.load(a));
    ASSERT_TRUE(rig.store.load(b));
    // The second image joins the first one's texture.
    EXPECT_EQ(rig.gl.count("glGenTextures"), 1u);
    EXPECT_EQ(rig.gl.count("glTexImage2D"), 1u);
    EXPECT_EQ(rig.store.entry(b)->texIndex, rig.store.entry(a)->texIndex);
    EXPECT_EQ(rig.store.textureBytes(), 512 * 512 * 4);
    const Rect4 placedA = asArray(rig.store.entry(a)->rect);
    const Rect4 placedB = asArray(rig.store.entry(b)->rect);
    EXPECT_TRUE(placedB[0] >= placedA[2] || placedB[1] >= placedA[3]) << "the images overlap";
    // An atlas image without changes is not produced again.
    EXPECT_TRUE(rig.store.load(a));
    EXPECT_EQ(first.produced, 1);

    rig.store.release(a);
    EXPECT_EQ(firstOwner, -1);
    EXPECT_EQ(rig.store.entry(a), nullptr);
    EXPECT_EQ(rig.gl.count("glDeleteTextures"), 0u);
    EXPECT_EQ(rig.store.textureBytes(), 512 * 512 * 4);

    rig.store.release(b);
    EXPECT_EQ(secondOwner, -1);
    EXPECT_EQ(rig.gl.count("glDeleteTextures"), 1u);
    EXPECT_EQ(rig.store.textureBytes(), 0);
    EXPECT_EQ(rig.store.texture(0), nullptr);
    EXPECT_EQ(rig.store.page(0).packer, nullptr);
    EXPECT_EQ(rig.store.page(0).textureIndex, -1);

    // The emptied page slot takes the next atlas image, in a new texture.
    FakeSource third;
    third.image = makeImage(kArgb, 8, 8);
    std::int32_t thirdOwner = -1;
    ASSERT_TRUE(rig.store.load(rig.add(third, TextureEntry::kAtlas, thirdOwner)));
    EXPECT_EQ(rig.gl.count("glGenTextures"), 2u);
    EXPECT_EQ(rig.store.pageCount(), 1u);
    EXPECT_EQ(rig.store.page(0).textureIndex, 1);
}

TEST(TextureStore, AtlasPagesHoldImagesOfOneTexelFormat) {
    Rig rig;
    FakeSource rgb;
    FakeSource rgba;
    FakeSource rgb2;
    rgb.image = makeImage(kRgb565, 10, 10);
    rgba.image = makeImage(kArgb, 10, 10);
    rgb2.image = makeImage(kRgb565, 6, 6);
    std::int32_t owners[3] = {-1, -1, -1};
    const std::int32_t a = rig.add(rgb, TextureEntry::kAtlas, owners[0]);
    const std::int32_t b = rig.add(rgba, TextureEntry::kAtlas, owners[1]);
    const std::int32_t c = rig.add(rgb2, TextureEntry::kAtlas, owners[2]);
    ASSERT_TRUE(rig.store.load(a));
    ASSERT_TRUE(rig.store.load(b));
    ASSERT_TRUE(rig.store.load(c));
    EXPECT_EQ(rig.store.pageCount(), 2u);
    EXPECT_EQ(rig.store.entry(c)->texIndex, rig.store.entry(a)->texIndex);
    EXPECT_NE(rig.store.entry(b)->texIndex, rig.store.entry(a)->texIndex);
    EXPECT_EQ(rig.store.page(0).bytesPerTexel, 2);
    EXPECT_EQ(rig.store.page(1).bytesPerTexel, 4);
    // Every upload into a page is in the format its texture was made with.
    EXPECT_THAT(rig.gl.trace({"glTexImage2D"}),
                ElementsAre("glTexImage2D(3553, 0, 6407, 512, 512, 0, 6407, 33635, null)",
                            "glTexImage2D(3553, 0, 6408, 512, 512, 0, 6408, 5121, null)"));
    std::map<std::int64_t, std::int64_t> formatOf;
    std::int64_t bound = 0;
    int subUploads = 0;
    for (const GLCall& call : rig.gl.calls()) {
        const std::string name = call.name();
        if (name == "glBindTexture") bound = call.integer(1);
        if (name == "glTexImage2D") formatOf[bound] = call.integer(6);
        if (name != "glTexSubImage2D") continue;
        ++subUploads;
        EXPECT_EQ(call.integer(6), formatOf.at(bound)) << "into texture " << bound;
    }
    EXPECT_EQ(subUploads, 3 * 5);
    EXPECT_EQ(rig.store.textureBytes(), 512 * 512 * 2 + 512 * 512 * 4);

    // The store's own request for a place names the format too.
    std::int32_t x = 0;
    std::int32_t y = 0;
    EXPECT_EQ(rig.store.allocateInPage(4, 4, 4, &x, &y, 1), 1);
    EXPECT_EQ(rig.store.allocateInPage(4, 4, 2, &x, &y, 1), 0);
}

TEST(TextureStore, AFailedAtlasLoadGivesItsPlaceBack) {
    // Into a page that has its texture: the place is free again for the
    // retry, and no page is added however often it fails.
    {
        Rig rig;
        FakeSource first;
        FakeSource second;
        first.image = makeImage(kArgb, 10, 10);
        second.image = makeImage(kArgb, 200, 200);
        std::int32_t firstOwner = -1;
        std::int32_t secondOwner = -1;
        const std::int32_t a = rig.add(first, TextureEntry::kAtlas, firstOwner);
        const std::int32_t b = rig.add(second, TextureEntry::kAtlas, secondOwner);
        ASSERT_TRUE(rig.store.load(a));
        for (int frame = 0; frame < 8; ++frame) {
            rig.gl.failNext("glTexSubImage2D");
            EXPECT_FALSE(rig.store.load(b)) << frame;
            EXPECT_EQ(rig.store.entry(b)->texIndex, -1) << frame;
        }
        EXPECT_EQ(rig.store.pageCount(), 1u);
        ASSERT_TRUE(rig.store.load(b));
        // Placed where the first failed attempt was put: under the first
        // image's 12 x 12 box, the strip beside it being too low.
        EXPECT_EQ(asArray(rig.store.entry(b)->rect), (Rect4{1 << 7, 13 << 7, 201 << 7, 213 << 7}));
        EXPECT_EQ(rig.store.entry(b)->texIndex, rig.store.entry(a)->texIndex);
    }
    // The first image of a new page: the page's slot is freed with it, for
    // an image of any format.
    {
        Rig rig;
        FakeSource source;
        source.image = makeImage(kArgb, 10, 10);
        std::int32_t owner = -1;
        const std::int32_t index = rig.add(source, TextureEntry::kAtlas, owner);
        const struct {
            const char* what;
            const char* failing;
        } failures[] = {{"out of memory", "glTexImage2D"}, {"no name", nullptr}};
        for (const auto& f : failures) {
            if (f.failing != nullptr) {
                rig.gl.failNext(f.failing);
            } else {
                rig.gl.setNextName(0);
            }
            EXPECT_FALSE(rig.store.load(index)) << f.what;
            EXPECT_EQ(rig.store.pageCount(), 1u) << f.what;
            EXPECT_EQ(rig.store.page(0).packer, nullptr) << f.what;
        }
        rig.gl.setNextName(5);
        FakeSource other;
        other.image = makeImage(kRgb565, 10, 10);
        std::int32_t otherOwner = -1;
        ASSERT_TRUE(rig.store.load(rig.add(other, TextureEntry::kAtlas, otherOwner)));
        EXPECT_EQ(rig.store.pageCount(), 1u);
        EXPECT_EQ(rig.store.page(0).bytesPerTexel, 2);
    }
}

TEST(TextureStore, ReleaseIgnoresIndicesWithoutAnEntryAndDropsAPlainTexture) {
    Rig rig;
    FakeSource source;
    source.image = makeImage(kRgb565, 100, 60);
    std::int32_t owner = -1;
    const std::int32_t index = rig.add(source, 0, owner);
    ASSERT_TRUE(rig.store.load(index));
    rig.store.release(-1);
    rig.store.release(5);
    EXPECT_EQ(rig.gl.count("glDeleteTextures"), 0u);
    EXPECT_EQ(owner, 0);
    rig.store.release(index);
    EXPECT_EQ(owner, -1);
    EXPECT_EQ(rig.gl.count("glDeleteTextures"), 1u);
    EXPECT_EQ(rig.store.textureBytes(), 0);
    rig.store.release(index);
    EXPECT_EQ(rig.gl.count("glDeleteTextures"), 1u);
}

TEST(TextureStore, ReleaseAllDropsEveryTextureAndEntriesMakeNewOnes) {
    Rig rig;
    FakeSource plain;
    FakeSource small;
    plain.image = makeImage(kRgb565, 100, 60);
    small.image = makeImage(kArgb, 10, 10);
    std::int32_t plainOwner = -1;
    std::int32_t smallOwner = -1;
    const std::int32_t p = rig.add(plain, 0, plainOwner);
    const std::int32_t s = rig.add(small, TextureEntry::kAtlas, smallOwner);
    ASSERT_TRUE(rig.store.load(p));
    ASSERT_TRUE(rig.store.load(s));
    rig.gl.clearCalls();

    rig.store.releaseAll();
    EXPECT_THAT(rig.textureTrace(), ElementsAre("glDeleteTextures(1, ptr)", "glDeleteTextures(1, ptr)"));
    EXPECT_EQ(rig.store.textureBytes(), 0);
    EXPECT_EQ(rig.store.textureCount(), 0u);
    EXPECT_EQ(rig.store.pageCount(), 0u);
    EXPECT_EQ(rig.store.entryCount(), 2u);
    EXPECT_EQ(rig.store.entry(p)->texIndex, -1);
    EXPECT_EQ(rig.store.entry(s)->texIndex, -1);
    EXPECT_EQ(plainOwner, p);

    ASSERT_TRUE(rig.store.load(p));
    ASSERT_TRUE(rig.store.load(s));
    EXPECT_EQ(rig.gl.count("glGenTextures"), 2u);
    EXPECT_EQ(rig.store.textureName(p, &plain), 3);
    EXPECT_EQ(rig.store.textureBytes(), 16384 + 512 * 512 * 4);
}

TEST(TextureStore, DirtyRegionsUpdateTheTextureInPlaceWithinTheImage) {
    const struct {
        const char* what;
        TextureRect region;
        std::int32_t format, w, h;  // the changed pixels; w 0: a painter without pixels
        std::vector<std::string> calls;
        Rect4 uploaded;  // x, y, width, height of the texels written
    } cases[] = {
        {"inside",
         {8 << 9, 4 << 10, 24 << 9, 12 << 10},
         kRgb565,
         16,
         8,
         {"glBindTexture(3553, 1)", "glTexSubImage2D(3553, 0, 8, 4, 16, 8, 6407, 33635, ptr)"},
         {8, 4, 16, 8}},
        // The painter's rows are longer than the upload's: row by row.
        {"over the right edge",
         {96 << 9, 0, 120 << 9, 3 << 10},
         kArgb,
         24,
         3,
         {"glBindTexture(3553, 1)", "glTexSubImage2D(3553, 0, 96, 0, 4, 1, 6408, 5121, ptr)",
          "glTexSubImage2D(3553, 0, 96, 1, 4, 1, 6408, 5121, ptr)",
          "glTexSubImage2D(3553, 0, 96, 2, 4, 1, 6408, 5121, ptr)"},
         {96, 0, 4, 3}},
        {"larger than its pixels",
         {0, 0, 40 << 9, 40 << 10},
         kRgb565,
         10,
         20,
         {"glBindTexture(3553, 1)", "glTexSubImage2D(3553, 0, 0, 0, 10, 20, 6407, 33635, ptr)"},
         {0, 0, 10, 20}},
        {"outside", {104 << 9, 0, 120 << 9, 4 << 10}, kRgb565, 16, 4, {}, {}},
        {"no pixels", {0, 0, 16 << 9, 4 << 10}, kRgb565, 0, 0, {}, {}},
    };
    for (const auto& c : cases) {
        Rig rig;
        FakeSource source;
        source.image = makeImage(kRgb565, 100, 60);
        std::int32_t owner = -1;
        const std::int32_t index = rig.add(source, 0, owner);
        ASSERT_TRUE(rig.store.load(index));
        rig.gl.clearCalls();
        source.dirty = c.w > 0 ? makeImage(c.format, c.w, c.h) : std::make_unique<Painter>(c.format);
        const Painter& changed = *source.dirty;
        source.dirtyArea = c.region;
        EXPECT_TRUE(rig.store.load(index)) << c.what;
        EXPECT_EQ(rig.gl.trace({"glBindTexture", "glTexImage2D", "glTexSubImage2D"}), c.calls) << c.what;
        const auto [x0, y0, w, h] = c.uploaded;
        for (std::int32_t y = y0; y < y0 + h; ++y) {
            for (std::int32_t x = x0; x < x0 + w; ++x) {
                EXPECT_EQ(rig.texels.at(1, x, y), pixelOf(changed, x - x0, y - y0))
                    << c.what << " " << x << "," << y;
            }
        }
        EXPECT_EQ(source.produced, 1) << c.what;
        EXPECT_EQ(source.finished, 2) << c.what;
    }
}

TEST(TextureStore, ReloadsProduceTheImageAgainOnlyWhenItMayHaveChanged) {
    const struct {
        std::uint32_t flags;
        int produced;
    } cases[] = {{0, 2}, {TextureEntry::kStatic, 1}, {TextureEntry::kAtlas, 1}};
    for (const auto& c : cases) {
        Rig rig;
        FakeSource source;
        source.image = makeImage(kArgb, 20, 20);
        std::int32_t owner = -1;
        const std::int32_t index = rig.add(source, c.flags, owner);
        ASSERT_TRUE(rig.store.load(index));
        const std::int32_t bytes = rig.store.textureBytes();
        rig.gl.clearCalls();
        EXPECT_TRUE(rig.store.load(index)) << c.flags;
        EXPECT_EQ(source.produced, c.produced) << c.flags;
        EXPECT_TRUE(rig.gl.trace({"glGenTextures", "glTexImage2D", "glTexSubImage2D"}).empty()) << c.flags;
        EXPECT_EQ(rig.store.textureBytes(), bytes) << c.flags;
    }
}

TEST(TextureStore, OutOfMemoryOnUploadFailsTheLoadAndKeepsTheCount) {
    // A new texture: its record and GL name go.
    {
        Rig rig;
        FakeSource source;
        source.image = makeImage(kRgb565, 100, 60);
        std::int32_t owner = -1;
        const std::int32_t index = rig.add(source, 0, owner);
        rig.gl.failNext("glTexImage2D");
        EXPECT_FALSE(rig.store.load(index));
        EXPECT_EQ(rig.gl.count("glDeleteTextures"), 1u);
        EXPECT_EQ(rig.store.entry(index)->texIndex, -1);
        EXPECT_EQ(rig.store.textureCount(), 0u);
        EXPECT_EQ(rig.store.textureBytes(), 0);
        EXPECT_TRUE(source.ready.empty());
        EXPECT_EQ(source.finished, 1);
        ASSERT_TRUE(rig.store.load(index));
        EXPECT_EQ(rig.store.textureBytes(), 16384);
    }
    // An existing texture that must grow: the source still hears of the
    // rectangle, the texture keeps its old size and count.
    {
        Rig rig;
        FakeSource source;
        source.image = makeImage(kRgb565, 100, 60);
        std::int32_t owner = -1;
        const std::int32_t index = rig.add(source, 0, owner);
        ASSERT_TRUE(rig.store.load(index));
        source.image = makeImage(kRgb565, 200, 60);
        rig.gl.failNext("glTexImage2D");
        EXPECT_FALSE(rig.store.load(index));
        EXPECT_THAT(source.ready, ElementsAre(Rect4{0, 0, 0xC800, 0xF000}, Rect4{0, 0, 0xC800, 0xF000}));
        EXPECT_EQ(rig.store.textureBytes(), 16384);
        EXPECT_EQ(rig.store.texture(0)->log2Width, 7);
        EXPECT_EQ(rig.gl.count("glDeleteTextures"), 0u);
        ASSERT_TRUE(rig.store.load(index));
        EXPECT_EQ(rig.gl.trace({"glTexImage2D"}).back(),
                  "glTexImage2D(3553, 0, 6407, 256, 64, 0, 6407, 33635, null)");
        EXPECT_EQ(rig.store.textureBytes(), 256 * 64 * 2);
    }
    // The rect keeps describing the texture that stays: a later change of
    // the whole image is clipped to the 100 x 60 it holds, not to the
    // 100 x 200 that did not fit.
    {
        Rig rig;
        FakeSource source;
        source.image = makeImage(kRgb565, 100, 60);
        std::int32_t owner = -1;
        const std::int32_t index = rig.add(source, 0, owner);
        ASSERT_TRUE(rig.store.load(index));
        const Rect4 held = asArray(rig.store.entry(index)->rect);
        source.image = makeImage(kRgb565, 100, 200);
        rig.gl.failNext("glTexImage2D");
        EXPECT_FALSE(rig.store.load(index));
        EXPECT_EQ(asArray(rig.store.entry(index)->rect), held);
        EXPECT_THAT(source.ready, ElementsAre(held, held));
        rig.gl.clearCalls();
        source.dirty = makeImage(kRgb565, 100, 60);
        source.dirtyArea = {0, 0, 0x10000, 0x10000};
        EXPECT_TRUE(rig.store.load(index));
        EXPECT_THAT(rig.gl.trace({"glTexSubImage2D"}),
                    ElementsAre("glTexSubImage2D(3553, 0, 0, 0, 100, 60, 6407, 33635, ptr)"));
    }
}

TEST(TextureStore, AllocationOnlySourceIsFilledFromItsDirtyRegion) {
    Rig rig;
    FakeSource source;
    source.image = makeShape(kArgb, 40, 30);
    source.dirty = makeImage(kArgb, 40, 30);
    source.dirtyArea = {0, 0, 40 << 10, 30 << 11};
    std::int32_t owner = -1;
    const std::int32_t index = rig.add(source, 0, owner);
    ASSERT_TRUE(rig.store.load(index));
    EXPECT_THAT(rig.textureTrace(), ElementsAre("glGenTextures(1, ptr)", "glBindTexture(3553, 1)",
                                                "glTexImage2D(3553, 0, 6408, 64, 32, 0, 6408, 5121, null)",
                                                "glGetError()", "glBindTexture(3553, 1)",
                                                "glTexSubImage2D(3553, 0, 0, 0, 40, 30, 6408, 5121, ptr)"));
    EXPECT_EQ(rig.store.textureBytes(), 64 * 32 * 4);
    EXPECT_EQ(source.finished, 2);

    // A source that never delivers pixels still ends the load.
    rig.gl.clearCalls();
    FakeSource empty;
    empty.image = makeShape(kArgb, 40, 30);
    std::int32_t emptyOwner = -1;
    EXPECT_TRUE(rig.store.load(rig.add(empty, 0, emptyOwner)));
    EXPECT_EQ(empty.produced, 1);
    EXPECT_EQ(empty.finished, 2);
    EXPECT_EQ(rig.gl.count("glTexImage2D"), 1u);
}

TEST(TextureStore, TiledImageGoesUpTileByTileIntoTheSpacedTexture) {
    const std::int32_t columnEdges[] = {1, 4, 8};
    const std::int32_t rowEdges[] = {1, 3, 6};
    const TileGrid grid{2, columnEdges, 2, rowEdges};
    Rig rig;
    FakeSource source;
    source.image = makeImage(kArgb, 9, 6);
    source.grid = &grid;
    std::int32_t owner = -1;
    const std::int32_t index = rig.add(source, TextureEntry::kTiled, owner);
    ASSERT_TRUE(rig.store.load(index));
    // 2 x 2 + 7 - 2 = 9 by 2 x 2 + 5 - 2 = 7 texels, in 16 x 8.
    EXPECT_EQ(rig.gl.trace({"glTexImage2D"}),
              std::vector<std::string>{"glTexImage2D(3553, 0, 6408, 16, 8, 0, 6408, 5121, null)"});
    EXPECT_EQ(rig.gl.count("glTexSubImage2D"), 22u);
    EXPECT_EQ(asArray(rig.store.entry(index)->rect), (Rect4{0, 0, 9 << 12, 7 << 13}));
    // The second tile of the second row starts at (5, 4) with image texel (4, 3).
    EXPECT_EQ(rig.texels.at(1, 5, 4), pixelOf(*source.image, 4, 3));
    EXPECT_EQ(rig.texels.at(1, 4, 4), pixelOf(*source.image, 4, 3));
    EXPECT_EQ(rig.store.textureBytes(), 16 * 8 * 4);
}

TEST(TextureStore, TiledImageWithoutAGridGoesUpWholeWithPaddedEdges) {
    const std::int32_t pastTheImage[] = {0, 4, 10};
    const std::int32_t rows[] = {0, 6};
    const TileGrid badGrid{2, pastTheImage, 1, rows};
    Rig rig;
    FakeSource whole;
    whole.image = makeImage(kArgb, 9, 6);
    std::int32_t wholeOwner = -1;
    ASSERT_TRUE(rig.store.load(rig.add(whole, TextureEntry::kTiled, wholeOwner)));
    EXPECT_THAT(rig.gl.trace({"glTexImage2D", "glTexSubImage2D"}),
                ElementsAre("glTexImage2D(3553, 0, 6408, 16, 8, 0, 6408, 5121, null)",
                            "glTexSubImage2D(3553, 0, 0, 0, 9, 6, 6408, 5121, ptr)",
                            "glTexSubImage2D(3553, 0, 9, 0, 1, 6, 6408, 5121, ptr)",
                            "glTexSubImage2D(3553, 0, 0, 6, 10, 1, 6408, 5121, ptr)"));

    // A grid whose tiles leave the image is refused before anything is made.
    rig.gl.clearCalls();
    FakeSource bad;
    bad.image = makeImage(kArgb, 9, 6);
    bad.grid = &badGrid;
    std::int32_t badOwner = -1;
    EXPECT_FALSE(rig.store.load(rig.add(bad, TextureEntry::kTiled, badOwner)));
    EXPECT_EQ(rig.gl.count("glGenTextures"), 0u);
    EXPECT_EQ(bad.finished, 1);
}

TEST(TextureStore, LoadsThatCannotMakeATextureAnswerFalse) {
    const struct {
        const char* what;
        bool hasSource;
        std::int32_t w, h;  // w -1: produce gives no painter
        std::uint32_t flags;
        GLint glMaximum;
        GLuint firstName;
    } cases[] = {
        {"no source", false, 10, 10, 0, 1024, 1},
        {"no image", true, -1, 0, 0, 1024, 1},
        {"empty image", true, 0, 0, 0, 1024, 1},
        {"wider than GL allows", true, 100, 10, 0, 64, 1},
        {"no atlas place", true, 600, 10, TextureEntry::kAtlas, 1024, 1},
        {"no GL name", true, 10, 10, 0, 1024, 0},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.gl.setInteger(gl::kMaxTextureSize, c.glMaximum);
        rig.gl.setNextName(c.firstName);
        FakeSource source;
        if (c.w >= 0) source.image = makeImage(kArgb, c.w, c.h);
        std::int32_t owner = -1;
        ASSERT_EQ(rig.store.addRecord(c.flags, c.hasSource ? &source : nullptr, &owner), 1);
        EXPECT_FALSE(rig.store.load(owner)) << c.what;
        EXPECT_EQ(rig.store.textureName(owner, &source), -1) << c.what;
        EXPECT_EQ(rig.store.entry(owner)->texIndex, -1) << c.what;
        EXPECT_EQ(rig.store.textureCount(), 0u) << c.what;
        EXPECT_EQ(rig.store.textureBytes(), 0) << c.what;
        EXPECT_EQ(rig.gl.count("glTexImage2D"), 0u) << c.what;
        EXPECT_EQ(source.finished, c.hasSource ? source.produced : 0) << c.what;
    }
    Rig rig;
    EXPECT_FALSE(rig.store.load(0));
    EXPECT_FALSE(rig.store.load(-1));
    EXPECT_EQ(rig.store.textureName(-1, nullptr), -1);
}

TEST(TextureStore, ImagesWithRowsGLCannotReadAreRefused) {
    // A stride of the image's own (not the 4-byte aligned rows GL reads)
    // would go up garbled: no texture at all, for every kind of entry.
    const struct {
        const char* what;
        std::int32_t format, w, stride;
        std::uint32_t flags;
        bool loads;
    } cases[] = {
        {"wider rows", kArgb, 10, 64, 0, false},
        {"wider rows in the atlas", kArgb, 10, 64, TextureEntry::kAtlas, false},
        {"wider 16-bit rows, padded", kRgb565, 6, 16, TextureEntry::kPadEdges, false},
        {"odd 16-bit width at its natural stride", kRgb565, 5, -1, TextureEntry::kPadEdges, true},
    };
    for (const auto& c : cases) {
        Rig rig;
        FakeSource source;
        source.image = std::make_unique<Painter>(c.format, c.w, 4, c.stride);
        std::int32_t owner = -1;
        const std::int32_t index = rig.add(source, c.flags, owner);
        EXPECT_EQ(rig.store.load(index), c.loads) << c.what;
        EXPECT_EQ(rig.store.textureCount(), c.loads ? 1u : 0u) << c.what;
        EXPECT_EQ(rig.gl.count("glGenTextures"), c.loads ? 1u : 0u) << c.what;
        EXPECT_EQ(source.finished, source.produced) << c.what;
    }
}

TEST(TextureStore, AllocateInPageReservesTheBorderedAlignedBox) {
    Rig rig;
    std::int32_t x = 0;
    std::int32_t y = 0;
    ASSERT_EQ(rig.store.allocateInPage(10, 10, 4, &x, &y, 4), 0);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    const PackingNode& root = rig.store.page(0).packer->root();
    EXPECT_EQ(root.width, 12);
    EXPECT_EQ(root.height, 12);
    // 5 + 2 rounds up to 8, beside the first box.
    ASSERT_EQ(rig.store.allocateInPage(5, 5, 4, &x, &y, 4), 0);
    EXPECT_EQ(x, 13);
    EXPECT_EQ(y, 1);
    EXPECT_EQ(rig.store.page(0).packer->pageWidth(), 512);
}

TEST(TextureStore, AnswersTheGLStatesLimitsAndFrames) {
    const struct {
        GLint glMaximum;
        std::int32_t size;
    } cases[] = {{256, 256}, {512, 512}, {4096, 512}};
    for (const auto& c : cases) {
        Rig rig;
        rig.gl.setInteger(gl::kMaxTextureSize, c.glMaximum);
        EXPECT_EQ(rig.store.maxTextureSize(), c.size) << c.glMaximum;
    }
    Rig rig;
    rig.state.countFrame();
    rig.state.countFrame();
    EXPECT_EQ(rig.store.frameCounter(), 2);
}

TEST(TextureStore, GLStateOwnsOneStoreThatDeletesTheNamesLeft) {
    RecordingGL gl;
    {
        GLState state(gl);
        TextureStore* store = state.textureStore();
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(state.textureStore(), store);
        FakeSource source;
        source.image = makeImage(kArgb, 16, 16);
        std::int32_t owner = -1;
        ASSERT_EQ(store->addRecord(0, &source, &owner), 1);
        ASSERT_TRUE(store->load(owner));
        gl.clearCalls();
    }
    EXPECT_THAT(gl.trace(), ElementsAre("glDeleteTextures(1, ptr)"));
}

}  // namespace
}  // namespace graphics
