// What the skin file parser throws.  Each is a format error, so a caller
// that only needs to know the skin is unreadable catches
// SkinFileParserFormatException (or os::FormatException); the parser's
// classes bring the specific ones in under their member names.
#pragma once

#include "base/system/Exception.h"

namespace skin {

class SkinFileParserFormatException : public os::FormatException {
public:
    using os::FormatException::FormatException;
};

// Member of SkinFileParser (UnexpectedTokenException).
class SkinFileParserUnexpectedTokenException : public SkinFileParserFormatException {
public:
    using SkinFileParserFormatException::SkinFileParserFormatException;
};

class SkinFileParserVersionException : public SkinFileParserFormatException {
public:
    using SkinFileParserFormatException::SkinFileParserFormatException;
};

// Member of SkinFileParserItemsDictionary (MissingItemsException).
class SkinFileParserItemsDictionaryMissingItemsException : public SkinFileParserFormatException {
public:
    using SkinFileParserFormatException::SkinFileParserFormatException;
};

class SkinFileParserTokenizerException : public SkinFileParserFormatException {
public:
    using SkinFileParserFormatException::SkinFileParserFormatException;
};

}  // namespace skin
