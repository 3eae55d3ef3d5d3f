// Percent-coding of URL texts and Base64 decoding into a caller's buffer.
// Both are base's codecs: the rest of the program uses them below net too.
#pragma once

#include <cstdint>

#include "base/text/UrlCoding.h"

namespace net {

// encode and decode throw os::UrlCodingException.
using UrlCoding = os::UrlCoding;

class Base64 {
public:
    // Decodes count characters into buffer and returns the number of bytes
    // written.  White space is skipped; decoding ends at a group with a
    // character outside the alphabet (any unit above 0x7F among them) or
    // after a pad symbol, keeping what came before.  When the bytes do not
    // fit in size, nothing counts and the result is 0.
    static std::uint32_t decode(const char16_t* characters, std::uint32_t count, void* buffer,
                                std::uint32_t size);
};

}  // namespace net
