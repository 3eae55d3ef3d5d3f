/*
 * Encodes a painter's surface as JPEG, into a stream or onto a path. encodeJpeg widens each row
 * into one reused 32-bit buffer and feeds the whole picture to the encoder twice, closing each
 * pass with a null row. Coded bytes leave through JpegSink, which turns a stream's exception into
 * a false result and a kept message; encodeJpeg turns that back into an exception once the encoder
 * has returned. saveJpeg runs the same encoding inside saveReplacing.
 */
#include "graphics/codecs/JpegFileWriter.h"

#include <cstdint>
#include <cstring>

#include "base/collections/Vector.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/FileStreams.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "graphics/codecs/SaveReplacing.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

// Only os::IOException becomes a false result; an exception of another type still passes up
// through the encoder.
bool JpegSink::put(const std::uint8_t* data, std::int32_t length) {
    try {
        os::OutputStream::writeAll(stream_, data, static_cast<std::uint32_t>(length));
        return true;
    } catch (const os::IOException& e) {
        errorText_ = e.messageText();
        return false;
    }
}

namespace {

// Rows of 16-bit pixels widened to 32-bit ones: fields with zero low bits,
// alpha 255.
void convertRow565To32(std::uint32_t* out, const std::uint16_t* in, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) out[i] = color::fromRgb565(in[i]);
}

void convertRow555To32(std::uint32_t* out, const std::uint16_t* in, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) out[i] = color::fromRgb555(in[i]);
}

// A palette surface holds one index byte a pixel whatever its format says;
// its entries are pixel values of that format.
void convertPaletteRow(std::uint32_t* out, const std::uint8_t* in, std::int32_t count, const Surface& s) {
    for (std::int32_t i = 0; i < count; ++i) out[i] = color::fromNative(s.format, s.palette[in[i]]);
}

// Row y as 32-bit pixels whose bytes are red, green, blue, alpha.
void convertRow(std::uint32_t* out, const Surface& s, std::int32_t y) {
    const std::uint8_t* row = s.row(y);
    // The palette is tested before the format: a 21-pixel palette row marked Argb32 holds 21 index
    // bytes, and the copy below would read 84.
    if (s.palette != nullptr) {
        convertPaletteRow(out, row, s.width, s);
    } else if (s.format == Argb32) {
        std::memcpy(out, row, static_cast<std::size_t>(s.width) * 4);
    } else if (s.format == Rgb565) {
        convertRow565To32(out, reinterpret_cast<const std::uint16_t*>(row), s.width);
    } else {
        // Whatever is left counts as Rgb555, which holds because encodable has refused other
        // formats.
        convertRow555To32(out, reinterpret_cast<const std::uint16_t*>(row), s.width);
    }
}

// Valid, and rows the writer knows how to read.
bool encodable(const Painter& bitmap) {
    if (!bitmap.isValid()) return false;
    const Surface& s = *bitmap.target;
    return s.palette != nullptr || s.format == Argb32 || s.format == Rgb565 || s.format == Rgb555;
}

// The text is empty when no write failed, as when the row buffer cannot be allocated.
[[noreturn]] void throwFailure(const JpegSink& sink) { throw os::IOException(sink.errorText(), -1); }

}  // namespace

bool encodeJpeg(os::OutputStream& stream, const Painter& bitmap) {
    if (!encodable(bitmap)) return false;
    const Surface& s = *bitmap.target;

    JpegSink sink(stream);
    JpegEncoder encoder;
    JpegEncoderParams params;
    params.quality = 100;
    params.subsampling = 3;
    params.noChromaDiscrimination = 0;
    params.twoPass = 1;
    if (!encoder.init(&sink, s.width, s.height, 4, params)) throwFailure(sink);

    os::Vector<std::uint32_t> row;
    if (!row.resizeNoInit(static_cast<std::uint32_t>(s.width))) throwFailure(sink);
    const std::int32_t passes = params.twoPass ? 2 : 1;
    for (std::int32_t pass = 0; pass < passes; ++pass) {
        bool failed = false;
        for (std::int32_t y = 0; y < s.height && !failed; ++y) {
            convertRow(row.data(), s, y);
            failed = !encoder.processScanline(reinterpret_cast<const std::uint8_t*>(row.data()));
        }
        // After a failed row the test stops before the null row, so the encoder is not asked to
        // close a broken pass.
        if (failed || !encoder.processScanline(nullptr)) throwFailure(sink);
    }
    encoder.deinit();
    return true;
}

bool saveJpeg(const os::Path& path, const Painter& bitmap) {
    // Checked before saveReplacing starts, because the callback drops encodeJpeg's result and a
    // false there would go unnoticed.
    if (!encodable(bitmap)) return false;
    saveReplacing(path, bitmap,
                  [](os::OutputStream& stream, const Painter& picture) { encodeJpeg(stream, picture); });
    return true;
}

}  // namespace graphics
