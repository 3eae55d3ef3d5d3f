// Every count, offset and length read from a map file is checked against the
// data before it is used: a damaged or hostile file must end in the map
// format error, never in a crash, an endless loop or a huge allocation.
#pragma once

#include <cstdint>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"

namespace map {

// The bits a reader may still take before the end of its stream.  The bit
// reader itself reads zeros past the end, so loops bounded by counts from
// the file must be bounded by this as well.
inline std::uint64_t bitsLeft(const os::BitReader& r) {
    const std::int64_t size = static_cast<std::int64_t>(r.stream->size());
    const std::int64_t at = (r.basePosition + r.wordOffset) * 8 + r.bitPosition;
    return at < 0 || at >= size * 8 ? 0 : static_cast<std::uint64_t>(size * 8 - at);
}

// The most entries one prefix code table may hold.  The largest real tables
// code a few tens of thousands of distinct values; a canonical entry can
// cost a single bit of the file, so without this bound a small damaged
// table would build a list and a tree hundreds of megabytes large.
inline constexpr std::uint32_t maxPrefixCodeEntries = 1u << 20;

// The map format error for damaged data; what names the structure, so the
// log tells which part of the file was wrong.
[[noreturn]] inline void throwDamaged(const char16_t* what) { throw MapFormatException(what); }
// The routing graph's sections answer every damage with the one message
// their format knows.
[[noreturn]] inline void throwMapFormat() { throw MapFormatException(u"Map format exception"); }

}  // namespace map
