// Positions written into text messages.  Five conventions are read: our own
// "<OrvalisLoc>" tag, the "<GarminLoc>" and "<PeerPoint>" tags other
// navigators send, and the "PAPAGO:" and "MapKing:" degree prefixes; only our
// own tag is written.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace tracks {

struct MessageRecord;

class MessageLocation {
public:
    // Terminator letters of the values of our own tag and of the others'.
    static constexpr const char16_t* kOwnTerminators = u"NDR";
    static constexpr const char16_t* kForeignTerminators = u"NATCG";

    // The text to send: "<OrvalisLoc>", the point as "N55.75000° E37.61667°"
    // when hasLocation, then "<N>" and the text when the text is not empty.
    static os::String format(const os::String& text, bool hasLocation, const os::Point& point);

    // Tries the five conventions in their fixed order; the first whose marker
    // occurs anywhere in the text fills the message's text and, when a
    // position can be read, its location.  False when no marker occurs (the
    // message is left alone).
    static bool parse(const os::String& text, MessageRecord& message);

    // The readers of each convention; each expects its marker in the text
    // and returns false (message untouched) when it is not there.
    static bool parseOwnTag(const os::String& text, MessageRecord& message);
    static bool parseGarminTag(const os::String& text, MessageRecord& message);
    static bool parsePeerTag(const os::String& text, MessageRecord& message);
    // "PAPAGO:" or "MapKing:" as prefix.
    static bool parseDegreePrefix(const os::String& text, const os::String& prefix, MessageRecord& message);

    // The value of the tag whose "<" stands at position: the text after its
    // ">" up to the next "<" followed by one of the terminator letters, or to
    // the end.  Returns the position after the value; when the text ends
    // before the tag's ">", value is empty and the result is the text's
    // length.
    static std::uint32_t tagValue(const os::String& text, std::uint32_t position, const char16_t* terminators,
                                  os::String& value);
};

// second, "\n", first when both hold text; otherwise the one that does (or
// the empty text).
os::String joinMessageTexts(const os::String& first, const os::String& second);

// <0, 0 or >0 by UTF-16 code units.  When both numbers begin with "+7" or
// "8" the prefixes are left out, so "+7916..." equals "8916..."; otherwise
// the whole texts are compared.
int comparePhoneNumbers(const os::String& a, const os::String& b);

}  // namespace tracks
