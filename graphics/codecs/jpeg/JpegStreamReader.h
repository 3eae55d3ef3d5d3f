// Where the JPEG decoder pulls its bytes from.
#pragma once

#include <cstdint>

namespace graphics {

class JpegStreamReader {
public:
    virtual ~JpegStreamReader() = default;
    // Stores up to maxBytes bytes and returns how many (0 to maxBytes), or
    // -1 when reading failed.  Sets *endOfStream once no more data will come.
    virtual std::int32_t read(std::uint8_t* buffer, std::int32_t maxBytes, bool* endOfStream) = 0;
};

}  // namespace graphics
