// Saving a bitmap as a JPEG file: quality 100, 4:2:0 chroma and Huffman
// tables fitted to the picture.  The avatar upload saves its cropped picture
// this way.
#pragma once

#include "base/text/String.h"
#include "graphics/codecs/jpeg/JpegEncoder.h"

namespace os {
class OutputStream;
class Path;
}  // namespace os

namespace graphics {

class Painter;

// The encoder's byte sink over a stream.  A stream failure does not escape
// into the encoder: its message is kept and the write reports false.
class JpegSink : public JpegOutput {
public:
    explicit JpegSink(os::OutputStream& stream) : stream_(stream) {}

    bool put(const std::uint8_t* data, std::int32_t length) override;
    // Empty until a write fails.
    const os::String& errorText() const { return errorText_; }

private:
    os::OutputStream& stream_;
    os::String errorText_;
};

// False, nothing written, when the bitmap is not valid (no pixels, a negative
// size) or its surface has no drawable format.  Otherwise writes the whole
// picture and returns true; a failure throws os::IOException (code -1) with
// the stream's message.
bool encodeJpeg(os::OutputStream& stream, const Painter& bitmap);

// Writes the file under the path with ".tmp" added and renames it over the
// path once it is complete, so that a failure never leaves a partial file or
// loses an older one.  False, nothing changed, where encodeJpeg gives false;
// throws os::IOException when the file cannot be written or replaced.
bool saveJpeg(const os::Path& path, const Painter& bitmap);

}  // namespace graphics
