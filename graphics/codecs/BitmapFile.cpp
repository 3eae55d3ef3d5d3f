/*
 * Converts between BMP byte streams and a painter's surface. Reading validates the headers, then
 * sizes the surface, then turns file rows into surface rows one at a time, so that nearly every
 * refusal comes before the painter changes. A row routine picked once per image does the pixel
 * work, fed by a small state block with the sampling step and either a palette or three channel
 * masks. Writing runs its checks first and emits headers, an optional palette and top-down rows.
 * Saving hands the writer to a helper that replaces the target file.
 */
#include "graphics/codecs/BitmapFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/collections/Vector.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/FileStreams.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "graphics/codecs/SaveReplacing.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace {

// The info header starts right behind these 14 bytes. With the 40-byte info header that write
// emits, the headers take 54 bytes, the number used as a literal in write.
constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kShortInfoBytes = 12;
constexpr std::uint32_t kLongInfoBytes = 40;
// Room for 256 entries of 4 bytes, 1024 in all. It sizes both the buffer read fills from a file
// and the table write emits, so it has to match the 256-entry limit checked in read.
constexpr std::uint32_t kPaletteFileBytes = 256 * 4;
constexpr std::uint32_t kPixelsPerMetre = 3780;

// Files come from outside: no side may exceed what the short header can
// hold, and no image may ask for more pixels than a surface block takes, so
// that a few header bytes never turn into a huge allocation.
constexpr std::int64_t kMaxSide = 65535;
// 2^28 is 268,435,456 pixels, or 1 GiB at four bytes each. The check in read uses a strict
// comparison, so 16384 x 16384 still passes.
constexpr std::int64_t kMaxOutputPixels = std::int64_t{1} << 28;

// Values are put together byte by byte, low byte first, so neither the host's byte order nor the
// alignment of p matters.
std::uint32_t le16(const std::uint8_t* p) { return p[0] | (std::uint32_t{p[1]} << 8); }
std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

// Reads until count bytes are there or the data ends: a stream may hand out
// fewer bytes than asked before its end.  True when all count came.
bool readFully(os::InputStream& stream, void* buffer, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    // With a count of 0 the loop does not run and the result is true without touching the stream.
    std::uint32_t done = 0;
    while (done < count) {
        const std::uint32_t n = stream.read(out + done, count - done);
        // A read of zero bytes is taken as the end of the data. The bytes already received stay in
        // the buffer, so a caller must not use it after false.
        if (n == 0) return false;
        done += n;
    }
    return true;
}

// One colour channel of a pixel value: the mask's field moved so that its
// top bit lands on bit 7.
struct Channel {
    // A default channel has mask 0 and yields 0 for any pixel.
    std::uint32_t mask = 0;
    std::int32_t shift = 0;  // significant bits of the mask - 8

    // Counts the bits up to the mask's highest set one. Mask 0x7C00 has 15, so shift is 7 and
    // 0x7C00 becomes 0xF8; mask 0x001F has 5, so shift is -3 and 0x1F becomes 0xF8. The test for
    // 32 comes first because shifting a 32-bit value by 32 is undefined, which a mask with its top
    // bit set would reach.
    void set(std::uint32_t m) {
        mask = m;
        std::int32_t bits = 0;
        while (bits < 32 && (m >> bits) != 0) ++bits;
        shift = bits - 8;
    }
    // A negative shift moves a narrow field up and leaves zeros in the low bits; they are not
    // filled by repeating the top bits. The shift stays within -8 to 24, so both directions are
    // defined.
    std::uint32_t operator()(std::uint32_t pixel) const {
        const std::uint32_t field = pixel & mask;
        return (shift >= 0 ? field >> shift : field << -shift) & 0xFF;
    }
};

// What the row conversion needs for one decode.
struct RowState {
    std::uint32_t outputWidth = 0;
    // Already includes the downscale: a 24-bit file read at half size steps 3 << 1 = 6 bytes.
    std::size_t step = 0;                    // bytes between two sampled file pixels
    // Points at a local array of read, so the state must not outlive that call. It stays null for
    // files without a palette.
    const std::uint32_t* palette = nullptr;  // 256 entries in the target's format
    Channel red, green, blue;
};

using RowConverter = void (*)(const RowState& state, const std::uint8_t* in, std::uint8_t* out);

// The 3-byte case must not read a fourth byte: in a row of four 24-bit pixels the last one starts
// at byte 9 of 12, and a 32-bit load there would pass the end of the row buffer.
template <int Bytes>
std::uint32_t filePixel(const std::uint8_t* p) {
    if constexpr (Bytes == 2)
        return le16(p);
    else if constexpr (Bytes == 3)
        return le16(p) | (std::uint32_t{p[2]} << 16);
    else
        return le32(p);
}

void copyIndices(const RowState& s, const std::uint8_t* in, std::uint8_t* out) {
    for (std::uint32_t k = 0; k < s.outputWidth; ++k) out[k] = in[k * s.step];
}

// An index is one byte, so it cannot leave the 256-entry table. Entries the file did not supply
// are 0 and give a 0 pixel.
void paletteTo32(const RowState& s, const std::uint8_t* in, std::uint8_t* out) {
    auto* o = reinterpret_cast<std::uint32_t*>(out);
    for (std::uint32_t k = 0; k < s.outputWidth; ++k) o[k] = s.palette[in[k * s.step]];
}

// Rgb565 and Rgb555 share this routine because the table already holds native values; the cast
// keeps their low 16 bits.
void paletteTo16(const RowState& s, const std::uint8_t* in, std::uint8_t* out) {
    auto* o = reinterpret_cast<std::uint16_t*>(out);
    for (std::uint32_t k = 0; k < s.outputWidth; ++k)
        o[k] = static_cast<std::uint16_t>(s.palette[in[k * s.step]]);
}

// Pixel size and target format are template arguments, so the choice between them is settled at
// compile time and the loop over a row does not repeat it.
template <int Bytes, int Format>
void masksToNative(const RowState& s, const std::uint8_t* in, std::uint8_t* out) {
    for (std::uint32_t k = 0; k < s.outputWidth; ++k) {
        // Takes the first pixel of each group of 2^shift; neighbours are not averaged.
        const std::uint32_t v = filePixel<Bytes>(in + k * s.step);
        const std::uint32_t r = s.red(v);
        const std::uint32_t g = s.green(v);
        const std::uint32_t b = s.blue(v);
        // Red goes to the lowest byte and alpha is fixed at 255, whatever the file holds outside
        // its masks.
        if constexpr (Format == Argb32) {
            reinterpret_cast<std::uint32_t*>(out)[k] = r + (g << 8) + (b << 16) + (255u << 24);
        } else if constexpr (Format == Rgb565) {
            reinterpret_cast<std::uint16_t*>(out)[k] =
                static_cast<std::uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
        } else {
            // Low channel bits are cut off, not rounded. For r 0x20, g 0x88, b 0xA0 the parts are
            // 0x1000, 0x0220 and 0x0014, which make 0x1234.
            reinterpret_cast<std::uint16_t*>(out)[k] =
                static_cast<std::uint16_t>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3));
        }
    }
}

template <int Bytes>
RowConverter maskConverter(std::int32_t format) {
    switch (format) {
    case Argb32:
        return masksToNative<Bytes, Argb32>;
    case Rgb565:
        return masksToNative<Bytes, Rgb565>;
    case Rgb555:
        return masksToNative<Bytes, Rgb555>;
    default:
        return nullptr;
    }
}

// The routine for one image, chosen once: null when the surface's format
// receives nothing.
RowConverter chooseConverter(std::uint32_t bitCount, bool indices, std::int32_t format) {
    if (bitCount == 8) {
        // Index copying comes before the format tests because the bytes stay the same in any
        // format; only the palette entries depend on it.
        if (indices) return copyIndices;
        if (format == Argb32) return paletteTo32;
        if (format == Rgb565 || format == Rgb555) return paletteTo16;
        return nullptr;
    }
    switch (bitCount) {
    case 16:
        return maskConverter<2>(format);
    case 24:
        return maskConverter<3>(format);
    // Stands for 32 bits: read lets only 8, 16, 24 and 32 through.
    default:
        return maskConverter<4>(format);
    }
}

}  // namespace

// --- Reading ------------------------------------------------------------------

bool BitmapFile::read(os::InputStream& stream, Painter& painter, std::int32_t sizeShift, bool keepPalette) {
    Surface& surface = *painter.target;
    // Rows go into a fresh block sized here; decoding over pixels that are
    // already there would write rows of the image's width into a block of
    // another size.
    if (surface.hasPixels()) return false;

    // Offsets in the file count from where the file starts in the stream.
    const std::int64_t base = stream.tell();
    const std::uint64_t streamSize = stream.size();
    // A position at or past the reported size gives 0, so the unsigned subtraction cannot wrap.
    const std::uint64_t available = streamSize > static_cast<std::uint64_t>(base) ? streamSize - base : 0;

    std::uint8_t fileHeader[kFileHeaderBytes];
    if (!readFully(stream, fileHeader, kFileHeaderBytes)) return false;
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return false;
    const std::uint64_t fileSize = le32(fileHeader + 2);
    const std::uint64_t dataOffset = le32(fileHeader + 10);
    // Besides refusing a file without pixel data, this keeps fileSize - dataOffset below from
    // wrapping.
    if (fileSize <= dataOffset) return false;

    std::uint8_t info[kLongInfoBytes];
    // Only the size field is read at first, because it decides whether 8 or 36 more bytes follow.
    if (!readFully(stream, info, 4)) return false;
    const std::uint64_t headerSize = le32(info);
    if (headerSize < kShortInfoBytes) return false;
    // The sum is made in 64 bits, so a header size near 2^32 cannot wrap round and pass.
    if (dataOffset < headerSize + kFileHeaderBytes) return false;

    const bool shortForm = headerSize == kShortInfoBytes;
    std::int64_t width, height;
    std::uint32_t planes, bitCount, compression = 0, coloursUsed = 0;
    if (shortForm) {
        if (!readFully(stream, info + 4, kShortInfoBytes - 4)) return false;
        // The short form holds unsigned 16-bit sides, so its height cannot be negative and its
        // rows count as bottom-up.
        width = le16(info + 4);
        height = le16(info + 6);
        planes = le16(info + 8);
        bitCount = le16(info + 10);
    } else {
        if (!readFully(stream, info + 4, kLongInfoBytes - 4)) return false;
        // The cast to 32 bits brings back the sign before the value widens to 64 bits. That makes
        // the negation below defined even for -2^31, which then fails the side limit.
        width = static_cast<std::int32_t>(le32(info + 4));
        height = static_cast<std::int32_t>(le32(info + 8));
        planes = le16(info + 12);
        bitCount = le16(info + 14);
        compression = le32(info + 16);
        coloursUsed = le32(info + 32);
    }
    if (planes != 1) return false;
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return false;
    if (compression != 0 && compression != 3) return false;

    const std::int64_t absWidth = width < 0 ? -width : width;
    const std::int64_t absHeight = height < 0 ? -height : height;
    if (absWidth > kMaxSide || absHeight > kMaxSide) return false;
    // Rows are padded to whole 32-bit words: three 24-bit pixels are 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes.
    const std::uint64_t fileStride = ((bitCount * absWidth + 31) / 32) * 4;
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(absHeight) * fileStride;
    // The header's file size and the bytes really there must both hold the
    // rows.
    if (rowBytes > fileSize - dataOffset) return false;
    if (dataOffset > available || rowBytes > available - dataOffset) return false;

    // Shifts beyond the largest side can divide no side; negative ones mean
    // none.
    std::int32_t shift = sizeShift;
    if (shift < 0 || shift > 16) shift = 0;
    if (shift > 0) {
        const std::int64_t unit = std::int64_t{1} << shift;
        // A remainder of a negative side is zero in the same cases as that of its absolute value,
        // so top-down files need no special care.
        if (width % unit != 0 || height % unit != 0) shift = 0;
    }
    const std::int64_t outputWidth = absWidth >> shift;
    const std::int64_t outputHeight = absHeight >> shift;
    // Zero sides have passed the checks so far, since their rows need no bytes; they are refused
    // here, before anything is allocated.
    if (outputWidth == 0 || outputHeight == 0) return false;
    if (outputWidth * outputHeight > kMaxOutputPixels) return false;

    RowState state;
    state.outputWidth = static_cast<std::uint32_t>(outputWidth);
    state.step = static_cast<std::size_t>(bitCount / 8) << shift;

    std::uint32_t palette[256] = {};
    const bool paletted = bitCount == 8;
    if (paletted) {
        // The palette table has 256 entries: a longer palette is no file of
        // ours to read.
        if (coloursUsed > 256) return false;
        const std::uint32_t entries = coloursUsed == 0 ? 256 : coloursUsed;
        const std::uint32_t entryBytes = shortForm ? 3 : 4;
        // The seek goes by the declared header size, so a 108-byte header is skipped whole
        // although only its first 40 bytes were read.
        stream.seek(base + kFileHeaderBytes + static_cast<std::int64_t>(headerSize), os::kSeekBegin);
        std::uint8_t raw[kPaletteFileBytes];
        if (!readFully(stream, raw, entries * entryBytes)) return false;
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::uint8_t* e = raw + i * entryBytes;
            // File entries are blue, green, red; the fourth byte of the long form is ignored and
            // the colour made opaque.
            palette[i] = painter.nativeColor(color::make(e[2], e[1], e[0], 255));
        }
        state.palette = palette;
    } else {
        std::uint32_t masks[3];
        // The masks are read without a seek: the stream stands just behind the 40 header bytes.
        // The short form cannot get here, as its compression stays 0.
        if (compression == 3) {
            std::uint8_t raw[12];
            if (!readFully(stream, raw, sizeof raw)) return false;
            masks[0] = le32(raw);
            masks[1] = le32(raw + 4);
            masks[2] = le32(raw + 8);
        } else if (bitCount == 16) {
            // Without masks, a colours-used value of exactly 65536 selects 5-6-5; any other value
            // means 5-5-5.
            const bool rgb565 = coloursUsed == 65536;
            masks[0] = rgb565 ? 0xF800 : 0x7C00;
            masks[1] = rgb565 ? 0x07E0 : 0x03E0;
            masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000;
            masks[1] = 0x00FF00;
            masks[2] = 0x0000FF;
        }
        state.red.set(masks[0]);
        state.green.set(masks[1]);
        state.blue.set(masks[2]);
    }

    const bool indices = paletted && keepPalette;
    // A surface that holds one byte a pixel can only take indices.
    if (!indices && surface.palette != nullptr) return false;

    os::Vector<std::uint8_t> row;
    // Allocated before the painter is sized, so that running out of memory here returns with the
    // painter unchanged.
    if (!row.resizeNoInit(static_cast<std::uint32_t>(fileStride))) return false;

    const auto w = static_cast<std::int32_t>(outputWidth);
    const auto h = static_cast<std::int32_t>(outputHeight);
    if (indices) {
        // The palette first, so that the block is sized for one byte a pixel.
        surface.setPalette(palette);
        try {
            // The row length is rounded up to four bytes, 5 to 8, the same length as in a BMP
            // file. That lets write send such a surface in one piece.
            painter.sizeIfEmpty(w, h, (w + 3) & ~3);
        } catch (...) {
            // The palette is attached already at this point, so a failed sizing must release the
            // surface's buffers before the exception goes on.
            surface.freeBuffers();
            throw;
        }
    } else {
        painter.sizeIfEmpty(w, h, -1);
    }
    const RowConverter convert = chooseConverter(bitCount, indices, surface.format);

    // Rows start where the file header says, which may lie beyond the palette or the masks.
    stream.seek(base + static_cast<std::int64_t>(dataOffset), os::kSeekBegin);
    // After each sampled row the other 2^shift - 1 file rows are skipped: with shift 2 and 12-byte
    // rows that is 36 bytes. At full size it is 0.
    const std::int64_t skip = static_cast<std::int64_t>(fileStride) * ((std::int64_t{1} << shift) - 1);
    const bool bottomUp = height > 0;
    bool failed = false;
    os::String errorText;
    std::int32_t rowsDone = 0;
    // On a failure the loop breaks before the increment, so rowsDone still names the failed row
    // and the clearing below starts with it, even if that row was converted and the seek after it
    // failed.
    for (; rowsDone < h; ++rowsDone) {
        const std::int32_t y = bottomUp ? h - 1 - rowsDone : rowsDone;
        try {
            if (!readFully(stream, row.data(), static_cast<std::uint32_t>(fileStride))) {
                failed = true;
            } else {
                // Without a routine for the format the rows are still read but nothing is stored.
                if (convert) convert(state, row.data(), surface.row(y));
                if (skip > 0) stream.seek(skip, os::kSeekCurrent);
            }
        } catch (const os::IOException& e) {
            // Only stream errors are held back until the remaining rows are cleared; the text is
            // copied because the exception object ends with this block.
            failed = true;
            errorText = e.messageText();
        }
        if (failed) break;
    }
    if (failed) {
        // Rows not read would show whatever the new block held: clear them.
        for (std::int32_t r = rowsDone; r < h; ++r) {
            const std::int32_t y = bottomUp ? h - 1 - r : r;
            std::memset(surface.row(y), 0, static_cast<std::size_t>(surface.stride));
        }
    }
    // A stream that merely ended leaves no text and gives false; one that threw is reported with
    // its own message.
    if (!errorText.isEmpty()) throw os::IOException(errorText, -1);
    return !failed;
}

// --- Writing ------------------------------------------------------------------

namespace {

[[noreturn]] void throwUnwritable() {
    throw os::UnrecognizedBitmapFormatException(u"Unabled to write image for this Bitmap format");
}

void writeHeaders(os::OutputStream& stream, std::uint32_t fileSize, std::uint32_t dataOffset,
                  std::int32_t width, std::int32_t height, std::uint32_t bitCount, std::uint32_t imageSize) {
    // Fields not set below stay 0: the reserved bytes, the compression and the colours used, which
    // read takes as 256 entries in an 8-bit file.
    std::uint8_t h[kFileHeaderBytes + kLongInfoBytes] = {};
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, fileSize);
    put32(h + 10, dataOffset);
    std::uint8_t* info = h + kFileHeaderBytes;
    put32(info, kLongInfoBytes);
    put32(info + 4, static_cast<std::uint32_t>(width));
    // Rows are stored top-down.
    put32(info + 8, static_cast<std::uint32_t>(-height));
    put16(info + 12, 1);
    put16(info + 14, bitCount);
    put32(info + 20, imageSize);
    put32(info + 24, kPixelsPerMetre);
    put32(info + 28, kPixelsPerMetre);
    os::OutputStream::writeAll(stream, h, sizeof h);
}

}  // namespace

void BitmapFile::write(os::OutputStream& stream, const Painter& painter) {
    const Surface& s = *painter.target;
    const std::int32_t format = s.format;
    // Everything that can refuse the surface comes before the first byte, so
    // that a refusal leaves nothing half-written behind.
    if (format != Argb32 && format != Rgb565 && format != Rgb555) throwUnwritable();
    // A surface of no area gives the headers alone; one that claims rows but
    // has no block to read them from is refused.
    if (s.width < 0 || s.height < 0) throwUnwritable();
    if (!s.hasPixels() && s.width > 0 && s.height > 0) throwUnwritable();
    const auto width = static_cast<std::uint64_t>(s.width);
    const auto height = static_cast<std::uint64_t>(s.height);

    if (s.palette != nullptr) {
        // Sizes are worked out in 64 bits, where the product of two sides below 2^31 and four
        // bytes a pixel still fits, so the comparisons with the 32-bit size field see the true
        // value.
        const std::uint64_t fileStride = (width + 3) & ~std::uint64_t{3};
        const std::uint64_t imageSize = fileStride * height;
        if (imageSize + 54 + kPaletteFileBytes > 0xFFFFFFFFu) throwUnwritable();
        writeHeaders(stream, static_cast<std::uint32_t>(imageSize + 54 + kPaletteFileBytes),
                     54 + kPaletteFileBytes, s.width, s.height, 8, static_cast<std::uint32_t>(imageSize));
        std::uint8_t entries[kPaletteFileBytes];
        for (std::uint32_t i = 0; i < 256; ++i) {
            // The palette is stored in the surface's own format, so each entry is turned back into
            // a colour before its bytes are laid out.
            const Color c = color::fromNative(format, s.palette[i]);
            entries[4 * i] = static_cast<std::uint8_t>(color::blue(c));
            entries[4 * i + 1] = static_cast<std::uint8_t>(color::green(c));
            entries[4 * i + 2] = static_cast<std::uint8_t>(color::red(c));
            entries[4 * i + 3] = static_cast<std::uint8_t>(color::alpha(c));
        }
        os::OutputStream::writeAll(stream, entries, sizeof entries);
        if (static_cast<std::uint64_t>(s.stride) == fileStride) {
            os::OutputStream::writeAll(stream, s.pixels, static_cast<std::uint32_t>(imageSize));
        } else {
            // A surface with rows of another length: each row goes out at the
            // length the file's width implies, padded with zeros.
            os::Vector<std::uint8_t> line;
            // The buffer starts zeroed and each copy overwrites only its first width bytes, so one
            // buffer gives zero padding for all rows.
            if (!line.resize(static_cast<std::uint32_t>(fileStride))) throw std::bad_alloc();
            for (std::int32_t y = 0; y < s.height; ++y) {
                std::memcpy(line.data(), s.row(y), static_cast<std::size_t>(width));
                os::OutputStream::writeAll(stream, line.data(), static_cast<std::uint32_t>(fileStride));
            }
        }
        return;
    }

    const std::uint64_t imageSize = width * 4 * height;
    if (imageSize + 54 > 0xFFFFFFFFu) throwUnwritable();
    os::Vector<std::uint8_t> out;
    // All pixels are converted in memory before the headers go out, so a failed allocation also
    // leaves the stream untouched.
    if (!out.resizeNoInit(static_cast<std::uint32_t>(imageSize))) throw std::bad_alloc();
    std::uint8_t* o = out.data();
    for (std::int32_t y = 0; y < s.height; ++y) {
        const std::uint8_t* in = s.row(y);
        for (std::int32_t x = 0; x < s.width; ++x, o += 4) {
            std::uint32_t r, g, b;
            if (format == Argb32) {
                std::uint32_t v;
                std::memcpy(&v, in + 4 * x, 4);
                r = color::red(v);
                g = color::green(v);
                b = color::blue(v);
            } else {
                std::uint16_t v;
                std::memcpy(&v, in + 2 * x, 2);
                // Each field is moved to the top of its byte: 0x8C51 in 5-6-5 gives 0x88 for red,
                // green and blue alike. Masking after the shift removes bits of the neighbouring
                // field.
                if (format == Rgb565) {
                    r = (v >> 8) & 0xF8;
                    g = (v >> 3) & 0xFC;
                } else {
                    r = (v >> 7) & 0xF8;
                    g = (v >> 2) & 0xF8;
                }
                b = (v << 3) & 0xF8;
            }
            o[0] = static_cast<std::uint8_t>(b);
            o[1] = static_cast<std::uint8_t>(g);
            o[2] = static_cast<std::uint8_t>(r);
            o[3] = 0;
        }
    }
    writeHeaders(stream, static_cast<std::uint32_t>(imageSize + 54), 54, s.width, s.height, 32,
                 static_cast<std::uint32_t>(imageSize));
    os::OutputStream::writeAll(stream, out.data(), static_cast<std::uint32_t>(imageSize));
}

// --- Files ----------------------------------------------------------------------

void BitmapFile::save(const os::Path& path, const Painter& painter) {
    saveReplacing(path, painter, &BitmapFile::write);
}

os::Path BitmapFile::screenshotPath(const os::Path& folder) {
    for (std::int32_t n = 0;; ++n) {
        // The loop ends at INT32_MAX even if that file exists, so ++n cannot overflow.
        const os::Path candidate = folder.join(os::String::format(u"Screenshot%d.bmp", n));
        if (!os::File::exists(candidate) || n == INT32_MAX) return candidate;
    }
}

}  // namespace graphics
