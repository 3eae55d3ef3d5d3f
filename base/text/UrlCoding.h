// Percent-encoding and -decoding of texts for the query parts of URLs.
#pragma once

#include "base/text/String.h"

namespace os {

class UrlCoding {
public:
    // The UTF-8 form of the text, up to its first zero unit: letters, digits
    // and "-._~" stay, a blank becomes "+", every other byte "%" and two
    // upper-case hexadecimal digits.  Text that is not valid UTF-16 (a lone
    // surrogate) throws UrlCodingException.
    static String encode(const String& text);
    // The reverse: "%" and two hexadecimal digits (either case) give a byte,
    // "+" a blank, every other character its own byte; a "%" without two
    // digits after it stays a "%".  The bytes are read as UTF-8, and bytes
    // that are not UTF-8 give the empty text.  A character above 127 throws
    // UrlCodingException: an encoded URL is ASCII.
    static String decode(const String& text);
};

}  // namespace os
