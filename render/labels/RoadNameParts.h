// A road's name as the map data gives it: UTF-16 text in which a few control
// characters cut it into parts.  A road number starts with the kind of the
// shield it is shown in (0x01 to 0x06); 0x1B and 0x1E end a prefix (0x1E
// adding a space to it); 0x1C and 0x1F start a suffix (0x1F putting a space
// before it); 0x0000 ends the name.  The label tile turns a name into road
// numbers in shields, or into the text written along the street.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace render {

// Control characters of road names.
inline constexpr char16_t kNameEnd = 0x0000;
inline constexpr char16_t kFirstShieldCode = 0x0001;
inline constexpr char16_t kLastShieldCode = 0x0006;
inline constexpr char16_t kEndPrefix = 0x001B;
inline constexpr char16_t kStartSuffix = 0x001C;
inline constexpr char16_t kEndPrefixWithSpace = 0x001E;
inline constexpr char16_t kStartSuffixWithSpace = 0x001F;

// What nextNamePart read.
enum NamePartCode : std::int32_t {
    // The part was ended by 0x1B or 0x1E: a prefix.
    kNamePartPrefix = 0,
    // It started with 0x1C or 0x1F: a suffix.
    kNamePartSuffix = 1,
    // It started with a shield code: a road number.
    kNamePartNumber = 2,
    // It started with plain text, or the name had ended and nothing was read.
    kNamePartText = 3,
};

// A part's text buffer: 63 characters and the terminator.
inline constexpr std::uint32_t kNamePartCapacity = 64;

struct NamePart {
    std::int32_t code = kNamePartText;
    // 1 to 6 for a road number, else 0.
    std::int32_t shieldKind = 0;
    // Characters written, terminator not counted.
    std::uint32_t length = 0;
};

// True when the name has ended at cursor: its end, or a 0 character.
inline bool nameEnded(const char16_t* cursor, const char16_t* end) {
    return cursor >= end || *cursor == kNameEnd;
}

// Reads one part of the name from cursor (never at or past end) into the
// buffer [out, outEnd), terminated; cursor moves past what was read.  A part
// ends before the next control character; only 0x1B and 0x1E are taken by
// the part they end.  A part longer than the buffer holds stops when it is
// full, and the rest is read as the next part.  A part that starts with a
// shield code and ends with 0x1B or 0x1E reads as a prefix, its shield kind
// still given.
NamePart nextNamePart(const char16_t*& cursor, const char16_t* end, char16_t* out, char16_t* outEnd);

// A whole name cut into its parts, as a label tile keeps it.
struct RoadNameParts {
    enum class Kind : std::uint8_t {
        // Not a name the tile labels: empty, or its parts are out of order.
        Ignored,
        // One or two road numbers, with an optional prefix and suffix.
        RoadNumbers,
        // Text written along the street, with an optional prefix and suffix.
        Street,
    };

    Kind kind = Kind::Ignored;
    os::String prefix;
    os::String main;
    os::String suffix;
    // The first two road numbers; an empty number part leaves its slot
    // empty, with shield kind 0.
    os::String numbers[2];
    std::int32_t shieldKinds[2] = {0, 0};
    // How many number parts the name has, at most 2.
    std::int32_t numberCount = 0;
};

// Cuts the name; out.kind tells what it became.  count characters from name
// (0 characters or a 0 character end it early).
void splitRoadName(const char16_t* name, std::uint32_t count, RoadNameParts& out);
void splitRoadName(const os::String& name, RoadNameParts& out);

}  // namespace render
