// What reading maps and building the atlas throw.  The format errors derive
// from os::FormatException; the atlas's failures carry a value beside the
// message.
#pragma once

#include <cstdint>

#include "base/system/Exception.h"

namespace map {

class MapFormatException : public os::FormatException {
public:
    using os::FormatException::FormatException;
};

class UnknownMapFormatException : public MapFormatException {
public:
    using MapFormatException::MapFormatException;
};

class IndexOutOfDateException : public MapFormatException {
public:
    using MapFormatException::MapFormatException;
    // A map's stamp differs from the one its atlas index holds.
    IndexOutOfDateException() : MapFormatException(u"Index is out of date") {}
};

class CreateAtlasException : public os::Exception {
public:
    CreateAtlasException(const os::String& message, std::int32_t value)
        : os::Exception(message), value_(value) {}
    std::int32_t value() const { return value_; }

private:
    std::int32_t value_;
};

class TooManyRoutingMapsException : public CreateAtlasException {
public:
    using CreateAtlasException::CreateAtlasException;
    explicit TooManyRoutingMapsException(const os::String& message) : CreateAtlasException(message, 1) {}
};

class CannotResolveException : public os::Exception {
public:
    using os::Exception::Exception;
};

}  // namespace map
