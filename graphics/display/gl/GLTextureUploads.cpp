// Texture uploads of GLState.  OpenGL ES 1.1 cannot take a sub-rectangle out
// of a wider image, so rows go up one at a time straight from the image, and
// anything that is not a plain row (columns, rows with repeated end texels)
// is assembled in the scratch memory first.
#include <cstring>

#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/TextureStoreBase.h"

namespace graphics {
namespace {

// GL's default unpack alignment: rows of client data start on 4-byte
// boundaries.  A column of 2-byte texels therefore needs one 4-byte slot per
// texel, and an image's rows lie this far apart.
constexpr std::int32_t kUnpackAlignment = 4;

// Rounds up to the next multiple of 4: three 2-byte texels take 6 bytes and give 8, while four
// 4-byte texels stay at 16.
std::int32_t alignedRowBytes(std::int32_t width, std::int32_t bytesPerTexel) {
    return (width * bytesPerTexel + kUnpackAlignment - 1) / kUnpackAlignment * kUnpackAlignment;
}

const std::uint8_t* texelAt(const void* pixels, std::int32_t x, std::int32_t y, std::int32_t rowBytes,
                            std::int32_t bytesPerTexel) {
    // Widened before multiplying, so that where pointers have 64 bits a large image can't overflow
    // 32-bit arithmetic.
    return static_cast<const std::uint8_t*>(pixels) + static_cast<std::intptr_t>(y) * rowBytes +
           static_cast<std::intptr_t>(x) * bytesPerTexel;
}

}  // namespace

// Knows just two pairs of format and type; for others it returns null, which uploadBorder and
// padEdges take as nothing to do. The result points at a shared constant, not at something to
// free.
const GLState::TexelFormat* GLState::texelFormatOf(GLenum format, GLenum type) {
    if (format == kTexel565.format && type == kTexel565.type) return &kTexel565;
    if (format == kTexelRgba.format && type == kTexelRgba.type) return &kTexelRgba;
    return nullptr;
}

// Every upload here ends up in this method. The step is the distance in bytes between source
// texels: one texel for a row, a whole image row for a column. A cap repeats the first or last
// texel, and destX, destY is where the line starts with its lead cap included, so callers move it
// back by one.
void GLState::uploadLine(const TexelFormat& texel, const std::uint8_t* first, std::int32_t step,
                         std::int32_t count, bool leadCap, bool trailCap, bool vertical, std::int32_t destX,
                         std::int32_t destY) {
    if (count < 1) return;
    const std::int32_t total = count + (leadCap ? 1 : 0) + (trailCap ? 1 : 0);
    // A plain row already lies as GL wants it and goes up without a copy. This ignores step, so a
    // horizontal line must always have its texels side by side.
    if (!vertical && total == count) {
        functions_.glTexSubImage2D(gl::kTexture2D, 0, destX, destY, count, 1, texel.format, texel.type,
                                   first);
        return;
    }
    // A column is an upload one texel wide, and GL looks for each of its rows on a 4-byte
    // boundary. Five 5-6-5 texels therefore take 20 bytes, with two unused bytes after each.
    const std::int32_t slot = vertical ? kUnpackAlignment : texel.bytes;
    // Has to live until the upload below returns: the data is in the scratch memory, which is not
    // released while in use.
    ScratchUse use(*this);
    std::uint8_t* out = use.take(static_cast<std::uint32_t>(total * slot));
    // Without memory the texels stay as they were; the image still shows.
    if (out == nullptr) return;
    const auto put = [&](const std::uint8_t* source) {
        std::memcpy(out, source, static_cast<std::size_t>(texel.bytes));
        out += slot;
    };
    // Also right for a single texel, where first and last are the same and both caps repeat it.
    const std::uint8_t* last = first + static_cast<std::intptr_t>(count - 1) * step;
    if (leadCap) put(first);
    for (std::int32_t i = 0; i < count; ++i) put(first + static_cast<std::intptr_t>(i) * step);
    if (trailCap) put(last);
    // Each put has moved out on by one slot, so total slots back is the start of the line.
    const std::uint8_t* data = out - static_cast<std::intptr_t>(total) * slot;
    functions_.glTexSubImage2D(gl::kTexture2D, 0, destX, destY, vertical ? 1 : total, vertical ? total : 1,
                               texel.format, texel.type, data);
}

// Unlike the methods that work out the stride from the width, this one and its three siblings take
// rowBytes from the caller, so the image's rows may lie any distance apart.
void GLState::uploadRow565(const void* pixels, std::int32_t x, std::int32_t y, std::int32_t destX,
                           std::int32_t destY, std::int32_t count, std::int32_t rowBytes) {
    uploadLine(kTexel565, texelAt(pixels, x, y, rowBytes, kTexel565.bytes), kTexel565.bytes, count, false,
               false, false, destX, destY);
}

void GLState::uploadRowRGBA(const void* pixels, std::int32_t x, std::int32_t y, std::int32_t destX,
                            std::int32_t destY, std::int32_t count, std::int32_t rowBytes) {
    uploadLine(kTexelRgba, texelAt(pixels, x, y, rowBytes, kTexelRgba.bytes), kTexelRgba.bytes, count, false,
               false, false, destX, destY);
}

void GLState::uploadColumn565(const void* pixels, std::int32_t x, std::int32_t y, std::int32_t destX,
                              std::int32_t destY, std::int32_t count, std::int32_t rowBytes, bool topCap,
                              bool bottomCap) {
    // The caller gives the place of the first real texel, and a top cap starts the line one
    // higher: destY 4 with 3 texels and both caps fills rows 3 to 7.
    uploadLine(kTexel565, texelAt(pixels, x, y, rowBytes, kTexel565.bytes), rowBytes, count, topCap,
               bottomCap, true, destX, destY - (topCap ? 1 : 0));
}

void GLState::uploadColumnRGBA(const void* pixels, std::int32_t x, std::int32_t y, std::int32_t destX,
                               std::int32_t destY, std::int32_t count, std::int32_t rowBytes, bool topCap,
                               bool bottomCap) {
    uploadLine(kTexelRgba, texelAt(pixels, x, y, rowBytes, kTexelRgba.bytes), rowBytes, count, topCap,
               bottomCap, true, destX, destY - (topCap ? 1 : 0));
}

// Draws a ring one texel wide around an image that the caller has already uploaded at (x, y). The
// ring must fit in the bound texture, so x and y have to be at least 1 with a texel free past the
// far edges; GL rejects a rectangle that reaches outside.
void GLState::uploadBorder(const void* pixels, std::int32_t width, std::int32_t height, GLenum format,
                           GLenum type, std::int32_t x, std::int32_t y) {
    const TexelFormat* texel = texelFormatOf(format, type);
    if (texel == nullptr || pixels == nullptr || width < 1 || height < 1) return;
    const std::int32_t bytes = texel->bytes;
    const std::int32_t rowBytes = alignedRowBytes(width, bytes);
    const auto at = [&](std::int32_t column, std::int32_t row) {
        return texelAt(pixels, column, row, rowBytes, bytes);
    };
    // A 3 x 3 image at (2, 3) gets rows at y 2 and 6 over x 1 to 5, then columns at x 1 and 5 over
    // y 2 to 6. All four lines carry both caps, so each corner is written twice with the same
    // texel.
    uploadLine(*texel, at(0, 0), bytes, width, true, true, false, x - 1, y - 1);
    uploadLine(*texel, at(0, height - 1), bytes, width, true, true, false, x - 1, y + height);
    uploadLine(*texel, at(0, 0), rowBytes, height, true, true, true, x - 1, y - 1);
    uploadLine(*texel, at(width - 1, 0), rowBytes, height, true, true, true, x + width, y - 1);
}

// For an image at the texture's origin that doesn't fill it: repeats the last column and row once,
// so that linear filtering at the edge blends with the same colour and not with unset texels.
void GLState::padEdges(const void* pixels, std::int32_t width, std::int32_t height, std::int32_t textureWidth,
                       std::int32_t textureHeight, GLenum format, GLenum type) {
    const TexelFormat* texel = texelFormatOf(format, type);
    if (texel == nullptr || pixels == nullptr || width < 1 || height < 1) return;
    const std::int32_t bytes = texel->bytes;
    const std::int32_t rowBytes = alignedRowBytes(width, bytes);
    const bool narrower = width < textureWidth;
    if (narrower) {
        uploadLine(*texel, texelAt(pixels, width - 1, 0, rowBytes, bytes), rowBytes, height, false, false,
                   true, width, 0);
    }
    if (height < textureHeight) {
        // The cap fills the corner where the two strips meet: 5 x 3 in an 8 x 4 texture puts the
        // column at x 5 and the row at y 3 over x 0 to 5. At full width the cap would fall outside
        // the texture, so it is left off.
        uploadLine(*texel, texelAt(pixels, 0, height - 1, rowBytes, bytes), bytes, width, false, narrower,
                   false, 0, height);
    }
}

// Spreads the tiles of one image out so that two texels lie between neighbours, one repeating the
// edge of each. Filtering at a tile's edge then never picks up the tile beside it.
void GLState::uploadTiles(const TexelFormat& texel, const void* pixels, const TileGrid& grid,
                          std::int32_t sourceWidth, std::int32_t textureWidth, std::int32_t textureHeight) {
    if (pixels == nullptr) return;
    const std::int32_t bytes = texel.bytes;
    // The stride comes from the width of the whole image, not of the tile, since the tiles are
    // read in place.
    const std::int32_t rowBytes = alignedRowBytes(sourceWidth, bytes);
    const auto at = [&](std::int32_t column, std::int32_t row) {
        return texelAt(pixels, column, row, rowBytes, bytes);
    };
    for (std::int32_t i = 0; i < grid.rows; ++i) {
        const std::int32_t sourceY = grid.rowEdges[i];
        // Reads one edge past the current tile, so rowEdges needs rows + 1 entries, and
        // columnEdges likewise columns + 1.
        const std::int32_t tileHeight = grid.rowEdges[i + 1] - sourceY;
        const std::int32_t y = 2 * i + sourceY - grid.rowEdges[0];
        for (std::int32_t j = 0; j < grid.columns; ++j) {
            const std::int32_t sourceX = grid.columnEdges[j];
            const std::int32_t tileWidth = grid.columnEdges[j + 1] - sourceX;
            // Column edges 0, 10, 20 put the tiles at x 0 and 12. Of the gap, x 10 repeats the
            // first tile's right edge and x 11 the second one's left edge. Subtracting the first
            // edge lets a grid start inside the image.
            const std::int32_t x = 2 * j + sourceX - grid.columnEdges[0];
            for (std::int32_t row = 0; row < tileHeight; ++row) {
                uploadLine(texel, at(sourceX, sourceY + row), bytes, tileWidth, false, false, false, x,
                           y + row);
            }
            // The frame: repeats of the tile's own edges in the gap to its
            // neighbours, the corners carried by the columns' caps.
            const bool top = y > 0;
            // On the outer sides a frame is drawn only where the texture has room, since an upload
            // past its edge would be rejected whole.
            const bool bottom = y + tileHeight < textureHeight;
            // Moves up for the top cap here, because uploadLine doesn't do it.
            const std::int32_t columnY = y - (top ? 1 : 0);
            if (x > 0) {
                uploadLine(texel, at(sourceX, sourceY), rowBytes, tileHeight, top, bottom, true, x - 1,
                           columnY);
            }
            if (x + tileWidth < textureWidth) {
                uploadLine(texel, at(sourceX + tileWidth - 1, sourceY), rowBytes, tileHeight, top, bottom,
                           true, x + tileWidth, columnY);
            }
            // No caps are needed on these rows: the columns above have filled the corners, and
            // where a column was skipped its corner lies outside the texture.
            if (top) {
                uploadLine(texel, at(sourceX, sourceY), bytes, tileWidth, false, false, false, x, y - 1);
            }
            if (bottom) {
                uploadLine(texel, at(sourceX, sourceY + tileHeight - 1), bytes, tileWidth, false, false,
                           false, x, y + tileHeight);
            }
        }
    }
}

void GLState::uploadTiles565(const void* pixels, const TileGrid& grid, std::int32_t sourceWidth,
                             std::int32_t textureWidth, std::int32_t textureHeight) {
    uploadTiles(kTexel565, pixels, grid, sourceWidth, textureWidth, textureHeight);
}

void GLState::uploadTilesRGBA(const void* pixels, const TileGrid& grid, std::int32_t sourceWidth,
                              std::int32_t textureWidth, std::int32_t textureHeight) {
    uploadTiles(kTexelRgba, pixels, grid, sourceWidth, textureWidth, textureHeight);
}

}  // namespace graphics
