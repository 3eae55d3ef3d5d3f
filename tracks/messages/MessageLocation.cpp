/*
 * Finds a position written into a message's text and, in the other direction, builds the tag that
 * carries one. parse tries one reader per convention; the tag readers cut their values out with
 * tagValue and look for later tags from the index it returns, while the prefix reader scans the
 * text in place. Once its marker is found a reader returns true even if no position could be read,
 * so hasLocation, not the result, tells whether the location was filled. That flag is set here but
 * not cleared, so the record should arrive with it at 0. The last two functions work on plain
 * texts and touch no record.
 */
#include "tracks/messages/MessageLocation.h"

#include "base/system/Geo.h"
#include "base/text/NumberParse.h"
#include "base/text/Units.h"
#include "tracks/messages/MessageRecord.h"

namespace tracks {

namespace {

constexpr const char16_t* kOwnMarker = u"<OrvalisLoc>";
constexpr const char16_t* kGarminMarker = u"<GarminLoc>";
constexpr const char16_t* kPeerMarker = u"<PeerPoint>";
constexpr const char16_t* kPapagoMarker = u"PAPAGO:";
constexpr const char16_t* kMapKingMarker = u"MapKing:";

bool isTerminator(char16_t c, const char16_t* terminators) {
    for (const char16_t* t = terminators; *t != 0; ++t) {
        if (*t == c) return true;
    }
    return false;
}

// The value of the tag found at or after from, or nothing when the tag does
// not occur there.
void valueOfTag(const os::String& text, const char16_t* tag, std::uint32_t from, const char16_t* terminators,
                os::String& value) {
    // A missing tag leaves value as it was, so callers pass a fresh string and read empty as "not
    // there". Starting at from keeps a tag that stands before the marker from being taken.
    const int at = text.findString(os::String(tag), from);
    if (at < 0) return;
    MessageLocation::tagValue(text, static_cast<std::uint32_t>(at), terminators, value);
}

// sscanf's "%x" over the characters [first, first + count): white space,
// an optional sign, an optional "0x", hexadecimal digits.  0 when no digit
// is there.
std::uint32_t scanHex(const os::String& text, std::uint32_t first, std::uint32_t count) {
    // Nothing here checks first + count against the text's length; the callers' length tests on
    // the <G> value must cover it.
    const char16_t* p = text.c_str() + first;
    const char16_t* end = p + count;
    while (p < end && (*p == u' ' || (*p >= u'\t' && *p <= u'\r'))) ++p;
    bool negative = false;
    if (p < end && (*p == u'+' || *p == u'-')) {
        negative = *p == u'-';
        ++p;
    }
    // The "0x" is skipped only when a hexadecimal digit follows. In "0xg" the 0 itself is the
    // number and the scan stops at the x.
    if (end - p >= 3 && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
        const char16_t c = p[2];
        if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')) p += 2;
    }
    std::uint32_t value = 0;
    for (; p < end; ++p) {
        const char16_t c = *p;
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) break;
        value = (value << 4) | os::hexDigitValue(c);
    }
    // Negating as unsigned wraps in a defined way: "-1" gives 0xFFFFFFFF, which the caller's cast
    // turns back into -1.
    return negative ? 0u - value : value;
}

// Two 32-bit numbers of 2^32 units to the turn, latitude first, into map
// units.
void setHalvedLocation(const os::String& g, std::uint32_t latitudeAt, MessageRecord& message) {
    // The cast makes the upper half of the turn negative, which is south or west. The shift then
    // keeps the sign while going from 2^32 to 2^31 units to the turn: 0xC0000000 is -90 degrees
    // and becomes -0x20000000. A half without digits counts as 0 and the location is still set.
    const auto latitude = static_cast<std::int32_t>(scanHex(g, latitudeAt, 8));
    const auto longitude = static_cast<std::int32_t>(scanHex(g, latitudeAt + 8, 8));
    message.location.y = latitude >> 1;
    message.location.x = longitude >> 1;
    message.hasLocation = 1;
}

// sscanf's "%d": white space, an optional sign, at least one digit.  Values
// beyond the int range are held at its ends.
bool scanDecimal(const char16_t*& p, const char16_t* end, std::int32_t& value) {
    // The scan runs on a copy, so a failure leaves both p and value alone.
    const char16_t* q = p;
    while (q < end && (*q == u' ' || (*q >= u'\t' && *q <= u'\r'))) ++q;
    bool negative = false;
    if (q < end && (*q == u'+' || *q == u'-')) {
        negative = *q == u'-';
        ++q;
    }
    if (q == end || *q < u'0' || *q > u'9') return false;
    std::int64_t v = 0;
    for (; q < end && *q >= u'0' && *q <= u'9'; ++q) {
        // Once v has passed 2^31 further digits are consumed but no longer added, so v cannot
        // overflow 64 bits however long the number is, and p still ends behind its last digit.
        if (v <= 0x80000000LL) v = v * 10 + (*q - u'0');
    }
    if (negative) v = -v;
    if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
    if (v < -0x80000000LL) v = -0x80000000LL;
    value = static_cast<std::int32_t>(v);
    p = q;
    return true;
}

bool scanLiteral(const char16_t*& p, const char16_t* end, char16_t c) {
    if (p == end || *p != c) return false;
    ++p;
    return true;
}

// "%d,%d,%d.%d": degrees, minutes, seconds and tenths of a second.
bool scanDegrees(const char16_t*& p, const char16_t* end, float& degrees) {
    std::int32_t d, m, s, tenths;
    if (!scanDecimal(p, end, d) || !scanLiteral(p, end, u',') || !scanDecimal(p, end, m) ||
        !scanLiteral(p, end, u',') || !scanDecimal(p, end, s) || !scanLiteral(p, end, u'.') ||
        !scanDecimal(p, end, tenths))
        return false;
    // For "121,30,12.5" this is 121 + 30/60 + 12.5/3600, about 121.50347. On a failure above, p
    // may already have moved, so the caller must give up rather than try again from it.
    degrees = static_cast<float>(d) + static_cast<float>(m) / 60.0f +
              (static_cast<float>(s) + static_cast<float>(tenths) * 0.1f) / 3600.0f;
    return true;
}

}  // namespace

std::uint32_t MessageLocation::tagValue(const os::String& text, std::uint32_t position,
                                        const char16_t* terminators, os::String& value) {
    // Cleared first, so the early return below also leaves an empty value. For the same reason
    // value must not be the text being read.
    value.release();
    const std::uint32_t length = text.length();
    const int close = text.find(u'>', position);
    if (close < 0) return length;
    const std::uint32_t start = static_cast<std::uint32_t>(close) + 1;
    std::uint32_t end = start;
    const char16_t* chars = text.c_str();
    // A "<" ends the value only with a terminator letter right behind it, so "a<b>c" stays whole
    // and so does a "<" that is the last character. end stops on that "<", where a search for the
    // next tag can find it.
    while (end < length &&
           !(chars[end] == u'<' && end + 1 < length && isTerminator(chars[end + 1], terminators)))
        ++end;
    value = text.substr(start, end - start);
    return end;
}

// With neither a place nor a text the result is the bare marker, which parse still accepts as a
// message of ours.
os::String MessageLocation::format(const os::String& text, bool hasLocation, const os::Point& point) {
    os::String coordinates;
    if (hasLocation) os::Units::formatPoint(coordinates, point, 1);
    os::String name;
    if (!text.isEmpty()) name.formatInto(u"<N>%ls", text);
    os::String out;
    out.formatInto(u"<OrvalisLoc>%ls%ls", coordinates, name);
    return out;
}

bool MessageLocation::parseOwnTag(const os::String& text, MessageRecord& message) {
    const int at = text.findString(os::String(kOwnMarker));
    if (at < 0) return false;
    os::String coordinates;
    const std::uint32_t after = tagValue(text, static_cast<std::uint32_t>(at), kOwnTerminators, coordinates);
    os::String name;
    os::String description;
    // Both searches start behind the coordinates, so <N> and <D> may come in either order. The
    // description is passed second and therefore ends up first in the joined text.
    valueOfTag(text, u"<N>", after, kOwnTerminators, name);
    valueOfTag(text, u"<D>", after, kOwnTerminators, description);
    message.text = joinMessageTexts(name, description);
    float longitude;
    float latitude;
    // The text has latitude first although longitude is the first output here: "10 20" means 10
    // north, 20 east. Coordinates that do not parse leave the location alone, but the text above
    // has been taken.
    if (!coordinates.isEmpty() && os::parseFloatPair(coordinates.c_str(), longitude, latitude)) {
        message.location.x = os::geo::degreesToUnits(longitude);
        message.location.y = os::geo::degreesToUnits(latitude);
        message.hasLocation = 1;
    }
    return true;
}

bool MessageLocation::parseGarminTag(const os::String& text, MessageRecord& message) {
    const int at = text.findString(os::String(kGarminMarker));
    if (at < 0) return false;
    os::String base;
    const std::uint32_t after = tagValue(text, static_cast<std::uint32_t>(at), kForeignTerminators, base);
    os::String address;
    os::String telephone;
    os::String g;
    valueOfTag(text, u"<A>", after, kForeignTerminators, address);
    valueOfTag(text, u"<T>", after, kForeignTerminators, telephone);
    valueOfTag(text, u"<G>", after, kForeignTerminators, g);
    // The value holds seven characters that are not looked at, a "2" at index 7, then eight digits
    // each for latitude and longitude: 8 + 16 = 24. Anything shorter or with another character
    // there gives no position, only the text.
    if (g.length() >= 24 && *g.charAt(7) == u'2') setHalvedLocation(g, 8, message);
    os::String joined = base;
    if (!address.isEmpty()) {
        joined.appendChar(u' ');
        joined.append(address);
    }
    if (!telephone.isEmpty()) {
        joined.appendChar(u' ');
        joined.append(telephone);
    }
    message.text = joined;
    return true;
}

bool MessageLocation::parsePeerTag(const os::String& text, MessageRecord& message) {
    const int at = text.findString(os::String(kPeerMarker));
    if (at < 0) return false;
    os::String body;
    const std::uint32_t after = tagValue(text, static_cast<std::uint32_t>(at), kForeignTerminators, body);
    os::String g;
    valueOfTag(text, u"<G>", after, kForeignTerminators, g);
    // Same check at index 7, but the two numbers start at 24, hence 24 + 16 = 40. A <G> of 24
    // characters, enough for the Garmin reader, gives no position here.
    if (g.length() >= 40 && *g.charAt(7) == u'2') setHalvedLocation(g, 24, message);
    message.text = body;
    return true;
}

bool MessageLocation::parseDegreePrefix(const os::String& text, const os::String& prefix,
                                        MessageRecord& message) {
    if (text.findString(prefix) < 0) return false;
    // A marker further inside claims the message too, but its numbers are not read. Longitude
    // comes first in this form, and the location is written only after both halves have scanned.
    if (text.startsWith(prefix)) {
        const char16_t* p = text.c_str() + prefix.length();
        const char16_t* end = text.c_str() + text.length();
        float longitude;
        float latitude;
        if (scanDegrees(p, end, longitude) && scanLiteral(p, end, u';') && scanDegrees(p, end, latitude)) {
            message.location.x = os::geo::degreesToUnits(longitude);
            message.location.y = os::geo::degreesToUnits(latitude);
            message.hasLocation = 1;
        }
    }
    // The name lies between the second and third ";" counted from the start of the text, whether
    // or not the numbers scanned. With fewer than three the message keeps the text it had.
    const int first = text.find(u';');
    const int second = first < 0 ? -1 : text.find(u';', static_cast<std::uint32_t>(first) + 1);
    const int third = second < 0 ? -1 : text.find(u';', static_cast<std::uint32_t>(second) + 1);
    if (third >= 0) {
        const auto start = static_cast<std::uint32_t>(second) + 1;
        message.text = text.substr(start, static_cast<std::uint32_t>(third) - start);
    }
    return true;
}

bool MessageLocation::parse(const os::String& text, MessageRecord& message) {
    // A reader that fails has not touched the message, so the next one starts from the same
    // record. The order of the calls decides, not the place in the text: an own tag behind a
    // "PAPAGO:" prefix still wins.
    return parseOwnTag(text, message) || parseGarminTag(text, message) || parsePeerTag(text, message) ||
           parseDegreePrefix(text, os::String(kPapagoMarker), message) ||
           parseDegreePrefix(text, os::String(kMapKingMarker), message);
}

os::String joinMessageTexts(const os::String& first, const os::String& second) {
    if (first.isEmpty()) return second;
    if (second.isEmpty()) return first;
    os::String joined = second;
    joined.appendChar(u'\n');
    joined.append(first);
    return joined;
}

int comparePhoneNumbers(const os::String& a, const os::String& b) {
    const auto prefixLength = [](const os::String& number) -> std::uint32_t {
        if (number.startsWith(os::String(u"+7"))) return 2;
        if (number.startsWith(os::String(u"8"))) return 1;
        return 0;
    };
    std::uint32_t skipA = prefixLength(a);
    std::uint32_t skipB = prefixLength(b);
    // Dropping a prefix on one side alone would make "9161234567" equal to "89161234567", so both
    // must have one or neither is dropped.
    if (skipA == 0 || skipB == 0) skipA = skipB = 0;
    const char16_t* p = a.c_str() + skipA;
    const char16_t* q = b.c_str() + skipB;
    const char16_t* pEnd = a.c_str() + a.length();
    const char16_t* qEnd = b.c_str() + b.length();
    for (; p < pEnd && q < qEnd; ++p, ++q) {
        if (*p != *q) return *p < *q ? -1 : 1;
    }
    // One number has run out here: the longer one is greater, so "+7916" comes before "8916123",
    // while "+7" and "8" both end at once and are equal.
    if (p < pEnd) return 1;
    if (q < qEnd) return -1;
    return 0;
}

}  // namespace tracks
