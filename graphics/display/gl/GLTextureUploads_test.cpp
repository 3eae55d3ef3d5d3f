/*
 * Drives the texture uploads of GLState against a recording GL and checks both the glTexSubImage2D
 * calls they make and the texels those calls leave behind. A test builds an image whose texels
 * encode their own position, sends it through an upload, compares the call trace with spelled-out
 * calls, and then looks the texels up in the recorder. The count of written texels completes the
 * lookups, because it also catches writes outside the expected area. Each case gets a fresh rig,
 * so traces and counts don't mix.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/TextureStoreBase.h"
#include "graphics/testing/RecordingGL.h"
#include "graphics/testing/TexelRecorder.h"

namespace graphics {
namespace {

using ::testing::ElementsAre;

// The one texture the rig binds, so all lookups in the recorder ask for this name.
constexpr GLuint kName = 7;

// A pixel layout: the size lays out the test image in memory, while format and type are what the
// GL call must carry.
struct Texel {
    std::int32_t bytes;
    GLenum format;
    GLenum type;
};
constexpr Texel k565{2, gl::kRgb, gl::kUnsignedShort565};
constexpr Texel kRgba{4, gl::kRgba, gl::kUnsignedByte};

// An image whose texels all differ, its rows 4-byte aligned as a surface's
// natural stride and GL's unpacking have them.
struct Image {
    // A 565 row of 5 texels takes 10 bytes and is rounded up to 12. The 0xEE fill stays in the 2
    // bytes of padding, so an upload that steps by width instead of rowBytes reads wrong values.
    // rowBytes must be declared before bytes, whose size is computed from it.
    Image(const Texel& t, std::int32_t w, std::int32_t h)
        : texel(t),
          width(w),
          height(h),
          rowBytes((w * t.bytes + 3) / 4 * 4),
          bytes(static_cast<std::size_t>(rowBytes * h), 0xEE) {
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x) {
                const std::uint32_t v = value(x, y);
                // For a 2-byte texel this copies the low half of v, which holds on a little-endian
                // machine.
                std::memcpy(&bytes[static_cast<std::size_t>(y * rowBytes + x * t.bytes)], &v,
                            static_cast<std::size_t>(t.bytes));
            }
        }
    }
    std::uint32_t value(std::int32_t x, std::int32_t y) const {
        // Texel (3, 2) is 204. Values differ as long as the image is at most 100 wide, and the + 1
        // keeps 0 from being an image texel. Four-byte texels also set the top byte, so losing the
        // upper half shows.
        const std::uint32_t v = static_cast<std::uint32_t>(y * 100 + x + 1);
        return texel.bytes == 4 ? v | 0xAB000000u : v;
    }
    // The texel a clamp-to-edge lookup finds.
    std::uint32_t clamped(std::int32_t x, std::int32_t y) const {
        // In a 5 x 3 image, (-1, 3) becomes (0, 2) and gives 201.
        return value(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1));
    }
    const void* pixels() const { return bytes.data(); }
    const std::uint8_t* at(std::int32_t x, std::int32_t y) const {
        return bytes.data() + y * rowBytes + x * texel.bytes;
    }

    Texel texel;
    std::int32_t width;
    std::int32_t height;
    std::int32_t rowBytes;
    std::vector<std::uint8_t> bytes;
};

// Spells a call as the recorder's trace does: 3553 is GL_TEXTURE_2D, followed by level 0. The
// trace prints the pixel pointer only as "ptr", so a test that cares about the address has to look
// at the call itself.
std::string subImage(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const Texel& t) {
    return "glTexSubImage2D(3553, 0, " + std::to_string(x) + ", " + std::to_string(y) + ", " +
           std::to_string(w) + ", " + std::to_string(h) + ", " + std::to_string(t.format) + ", " +
           std::to_string(t.type) + ", ptr)";
}

// The recorder and the state are both built on gl, so gl has to stay the first member.
struct Rig {
    RecordingGL gl;
    TexelRecorder texels{gl};
    GLState state{gl};
    Rig() {
        state.functions().glBindTexture(gl::kTexture2D, kName);
        // Forgets the bind call, so a trace holds only what the test does; the texture itself
        // stays bound.
        gl.clearCalls();
    }
};

TEST(GLTextureUploads, RowsComeStraightFromTheImageAndColumnsCarryTheirCaps) {
    for (const Texel& t : {k565, kRgba}) {
        const Image image(t, 5, 4);
        {
            Rig rig;
            if (t.bytes == 2) {
                // Takes 3 texels from column 1, row 2 of the image to (10, 20) in the texture.
                rig.state.uploadRow565(image.pixels(), 1, 2, 10, 20, 3, image.rowBytes);
            } else {
                rig.state.uploadRowRGBA(image.pixels(), 1, 2, 10, 20, 3, image.rowBytes);
            }
            // Has to be an ASSERT, since calls()[0] below needs the call to exist.
            ASSERT_THAT(rig.gl.trace(), ElementsAre(subImage(10, 20, 3, 1, t))) << t.bytes;
            // No copy: GL reads the image's own row.
            EXPECT_EQ(rig.gl.calls()[0].pointer(8), image.at(1, 2));
            for (std::int32_t i = 0; i < 3; ++i) {
                EXPECT_EQ(rig.texels.at(kName, 10 + i, 20), image.value(1 + i, 2));
            }
        }

        for (const bool top : {false, true}) {
            for (const bool bottom : {false, true}) {
                Rig column;
                if (t.bytes == 2) {
                    column.state.uploadColumn565(image.pixels(), 3, 1, 8, 9, 2, image.rowBytes, top, bottom);
                } else {
                    column.state.uploadColumnRGBA(image.pixels(), 3, 1, 8, 9, 2, image.rowBytes, top, bottom);
                }
                // Each cap adds one texel, and the top one also moves the start up. With both, the
                // 2 source rows become 4 texels at y 8 to 11.
                const std::int32_t length = 2 + (top ? 1 : 0) + (bottom ? 1 : 0);
                const std::int32_t startY = 9 - (top ? 1 : 0);
                EXPECT_THAT(column.gl.trace(), ElementsAre(subImage(8, startY, 1, length, t)))
                    << t.bytes << top << bottom;
                // Top cap, source rows 1 and 2 of column 3, bottom cap.
                for (std::int32_t k = 0; k < length; ++k) {
                    // Destination row 9 shows source row 1, hence the - 8. Row 8 gives 0, clamped
                    // to 1, and row 11 gives 3, clamped to 2. The image does have rows 0 and 3
                    // with other values, so a cap that read the neighbouring row instead of
                    // repeating the end would fail.
                    EXPECT_EQ(column.texels.at(kName, 8, startY + k),
                              image.value(3, std::clamp(startY + k - 8, 1, 2)))
                        << t.bytes << top << bottom << " texel " << k;
                }
                EXPECT_EQ(column.texels.written(kName), static_cast<std::size_t>(length));
            }
        }
    }
}

TEST(GLTextureUploads, BorderFramesAnAtlasImageWithItsEdgeTexels) {
    // An RGBA image as the atlas places it, and an odd-width 565 one whose
    // rows carry padding.
    const struct {
        Texel texel;
        std::int32_t w, h, x, y;
        // In call order: top row, bottom row, left column, right column, each including the
        // corners. For 30 x 20 at (5, 7), the rows are 32 wide at y 6 and 27, and the columns 22
        // tall at x 4 and 35.
        std::vector<std::string> uploads;
    } cases[] = {
        {kRgba,
         30,
         20,
         5,
         7,
         {subImage(4, 6, 32, 1, kRgba), subImage(4, 27, 32, 1, kRgba), subImage(4, 6, 1, 22, kRgba),
          subImage(35, 6, 1, 22, kRgba)}},
        {k565,
         5,
         3,
         1,
         1,
         {subImage(0, 0, 7, 1, k565), subImage(0, 4, 7, 1, k565), subImage(0, 0, 1, 5, k565),
          subImage(6, 0, 1, 5, k565)}},
    };
    for (const auto& c : cases) {
        const Image image(c.texel, c.w, c.h);
        Rig rig;
        // uploadBorder() writes just the frame, so the image is placed first. Clearing the calls
        // afterwards removes it from the trace but not from the recorder's texels.
        rig.state.functions().glTexSubImage2D(gl::kTexture2D, 0, c.x, c.y, c.w, c.h, c.texel.format,
                                              c.texel.type, image.pixels());
        rig.gl.clearCalls();
        rig.state.uploadBorder(image.pixels(), c.w, c.h, c.texel.format, c.texel.type, c.x, c.y);
        EXPECT_EQ(rig.gl.trace(), c.uploads) << c.w;
        // Runs one texel past the image on every side, so the lookups cover the frame, its corners
        // and the interior.
        for (std::int32_t ty = c.y - 1; ty <= c.y + c.h; ++ty) {
            for (std::int32_t tx = c.x - 1; tx <= c.x + c.w; ++tx) {
                EXPECT_EQ(rig.texels.at(kName, tx, ty), image.clamped(tx - c.x, ty - c.y))
                    << c.w << " at " << tx << "," << ty;
            }
        }
        // 32 * 22 = 704 for the first case. The corners are uploaded twice but counted once.
        EXPECT_EQ(rig.texels.written(kName), static_cast<std::size_t>((c.w + 2) * (c.h + 2)));
    }
}

// Each pair mixes a format and a type that are valid in other pairs, so checking only one of the
// two would let it through.
TEST(GLTextureUploads, OnlyThe565AndRGBAPairsAreUploaded) {
    const Image image(kRgba, 4, 4);
    Rig rig;
    rig.state.uploadBorder(image.pixels(), 4, 4, gl::kRgba, gl::kUnsignedShort565, 1, 1);
    rig.state.uploadBorder(image.pixels(), 4, 4, gl::kRgb, gl::kUnsignedByte, 1, 1);
    // The 8 x 8 texture leaves room to pad a 4 x 4 image, so it's the pair and not the size that
    // stops the upload.
    rig.state.padEdges(image.pixels(), 4, 4, 8, 8, gl::kRgb, gl::kUnsignedByte);
    EXPECT_TRUE(rig.gl.calls().empty());
}

TEST(GLTextureUploads, PadEdgesRepeatsTheLastColumnAndRowIntoTheTexture) {
    struct Upload {
        std::int32_t x, y, w, h;
    };
    // Textures for a 5 x 3 image. When the width matches there is no corner to fill, so the row is
    // 5 wide instead of 6; when both match nothing is uploaded.
    const struct {
        std::int32_t textureWidth, textureHeight;
        std::vector<Upload> uploads;
    } cases[] = {
        // Narrower and shorter: the column, then the row with the corner.
        {8, 4, {{5, 0, 1, 3}, {0, 3, 6, 1}}},
        {5, 4, {{0, 3, 5, 1}}},
        {8, 3, {{5, 0, 1, 3}}},
        {5, 3, {}},
    };
    for (const Texel& t : {kRgba, k565}) {
        const Image image(t, 5, 3);
        for (const auto& c : cases) {
            Rig rig;
            rig.state.padEdges(image.pixels(), 5, 3, c.textureWidth, c.textureHeight, t.format, t.type);
            std::vector<std::string> expected;
            for (const Upload& u : c.uploads) expected.push_back(subImage(u.x, u.y, u.w, u.h, t));
            EXPECT_EQ(rig.gl.trace(), expected) << t.bytes << " " << c.textureWidth << "x" << c.textureHeight;
            // The last column to check: 5 in a texture 8 wide, but 4 in one 5 wide, where no
            // padding fits. Padding is one texel deep even when more columns are free.
            const std::int32_t right = std::min(5, c.textureWidth - 1);
            const std::int32_t below = std::min(3, c.textureHeight - 1);
            std::size_t padded = 0;
            for (std::int32_t ty = 0; ty <= below; ++ty) {
                for (std::int32_t tx = 0; tx <= right; ++tx) {
                    // padEdges() doesn't upload the image itself, so its area was never written.
                    // An 8 x 4 texture leaves 3 + 6 = 9 padded texels.
                    if (tx < 5 && ty < 3) continue;
                    EXPECT_EQ(rig.texels.at(kName, tx, ty), image.clamped(tx, ty)) << tx << "," << ty;
                    ++padded;
                }
            }
            EXPECT_EQ(rig.texels.written(kName), padded);
        }
    }
}

TEST(GLTextureUploads, TilesLieTwoTexelsApartEachFramedByItsOwnEdges) {
    // Two by two tiles of 3 and 4 columns, 2 and 3 rows, out of a 9 x 6 image
    // whose tiles start at column 1 and row 1.
    const std::int32_t columnEdges[] = {1, 4, 8};
    // Tile k runs from edge k up to, but not including, edge k + 1, so two tiles need three edges.
    // Row 0, column 0 and column 8 of the image belong to no tile.
    const std::int32_t rowEdges[] = {1, 3, 6};
    const TileGrid grid{2, columnEdges, 2, rowEdges};
    const std::int32_t textureWidth = 16;  // 2 * 2 + 7 - 2 = 9 texels used
    const std::int32_t textureHeight = 8;  // 2 * 2 + 5 - 2 = 7
    for (const Texel& t : {kRgba, k565}) {
        const Image image(t, 9, 6);
        Rig rig;
        // The uploads get the image's width and no stride. A 565 row of 9 texels has 18 bytes of
        // data but starts every 20.
        if (t.bytes == 4) {
            rig.state.uploadTilesRGBA(image.pixels(), grid, 9, textureWidth, textureHeight);
        } else {
            rig.state.uploadTiles565(image.pixels(), grid, 9, textureWidth, textureHeight);
        }
        std::size_t expected = 0;
        for (std::int32_t i = 0; i < 2; ++i) {
            for (std::int32_t j = 0; j < 2; ++j) {
                // Tile (1, 1) lands at x = 2 + 4 - 1 = 5 and y = 2 + 3 - 1 = 4. The first tile
                // ends at column 2, which leaves columns 3 and 4 as the gap, one for each
                // neighbour's frame.
                const std::int32_t x = 2 * j + columnEdges[j] - columnEdges[0];
                const std::int32_t y = 2 * i + rowEdges[i] - rowEdges[0];
                const std::int32_t w = columnEdges[j + 1] - columnEdges[j];
                const std::int32_t h = rowEdges[i + 1] - rowEdges[i];
                // The frame reaches into the gaps and the unused texture, not
                // past the texture's own top and left edges.
                const std::int32_t x0 = x > 0 ? x - 1 : x;
                const std::int32_t y0 = y > 0 ? y - 1 : y;
                for (std::int32_t ty = y0; ty <= y + h; ++ty) {
                    for (std::int32_t tx = x0; tx <= x + w; ++tx) {
                        // Clamps inside the tile before shifting into the image, so a frame
                        // repeats its own tile's edge. At tx = 3, tile (0, 0) expects image column
                        // 3, not column 4, which belongs to the next tile.
                        const std::int32_t sx = std::clamp(tx - x, 0, w - 1) + columnEdges[j];
                        const std::int32_t sy = std::clamp(ty - y, 0, h - 1) + rowEdges[i];
                        EXPECT_EQ(rig.texels.at(kName, tx, ty), image.value(sx, sy))
                            << t.bytes << " tile " << i << "," << j << " at " << tx << "," << ty;
                        // Comes to 80: the framed tiles span 4 + 6 columns and 3 + 5 rows.
                        ++expected;
                    }
                }
            }
        }
        // Nothing else was written, so the frames of neighbours never overlap.
        EXPECT_EQ(rig.texels.written(kName), expected);
        // Ten tile rows, then the frames: tile (0, 0) in the corner has only
        // its right column and bottom row, its neighbours three sides, the
        // last tile all four.
        EXPECT_EQ(rig.gl.count("glTexSubImage2D"), std::size_t{10 + 2 + 3 + 3 + 4});
    }
}

}  // namespace
}  // namespace graphics
