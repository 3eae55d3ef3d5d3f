/*
 * Turns the texts of geo and navigation links into numbers and strings and writes them out again.
 * Each constructor runs its parse once: it checks the scheme, reads coordinates through
 * coordinatesAt, numberAt and parseDecimalAt, and leaves through throwBadLink on a fault, so no
 * half-read link reaches a caller. A navigation link first cuts its text into name=value pieces
 * and reads the position from its own piece, while a geo link reads in place. toString builds the
 * text from the stored fields and not from the input.
 */
#include "net/uri/MapLinks.h"

#include "base/system/Exception.h"
#include "base/text/Translate.h"

namespace net {

namespace {

// Indexed by NavigationMode from kModeDriving to kModeRecent, so the order must follow the enum.
// kModeUnknown is 5 and has no entry here.
constexpr const char16_t* kModeLetters[] = {u"d", u"w", u"b", u"t", u"mru"};

[[noreturn]] void throwBadLink() { throw os::InvalidURIException(os::tr(u"Unsupported URL scheme")); }

bool isNumberChar(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'; }

bool onEarth(double latitude, double longitude) {
    return latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180;
}

// Past the end this gives a null character, which is no comma, so callers need no length check:
// for "geo:48.85" the comma test after the latitude fails and the link is refused.
char16_t charAt(const os::String& text, std::uint32_t position) {
    return position < text.length() ? text.c_str()[position] : u'\0';
}

// A number at position, the position after it; throws when there is none.
std::uint32_t numberAt(const os::String& text, std::uint32_t position, double& value) {
    bool error = false;
    const std::uint32_t end = parseDecimalAt(text, position, value, error);
    if (error) throwBadLink();
    return end;
}

// "latitude,longitude" at position, on the earth; what follows is left.
std::uint32_t coordinatesAt(const os::String& text, std::uint32_t position, double& latitude,
                            double& longitude) {
    std::uint32_t at = numberAt(text, position, latitude);
    if (latitude < -90 || latitude > 90) throwBadLink();
    if (charAt(text, at) != u',') throwBadLink();
    at = numberAt(text, at + 1, longitude);
    if (longitude < -180 || longitude > 180) throwBadLink();
    return at;
}

void appendParamSeparator(os::String& text, bool& first) {
    if (!first) text.appendChar(u'&');
    first = false;
}

}  // namespace

std::uint32_t parseDecimalAt(const os::String& text, std::uint32_t position, double& value, bool& error) {
    std::uint32_t end = position;
    while (end < text.length() && isNumberChar(text.c_str()[end])) ++end;
    // With an empty run value keeps what it held. With a run that is no number, such as "-.",
    // value is overwritten and the position after the run is still returned.
    if (end == position) {
        error = true;
        return position;
    }
    bool failed = false;
    value = text.substr(position, end - position).toDouble(&failed);
    error = failed;
    return end;
}

// --- GeoLink ------------------------------------------------------------------------

GeoLink::GeoLink(const os::String& text) { parse(text); }

void GeoLink::parse(const os::String& text) {
    const std::uint32_t start = URI::parseScheme(*this, text);
    if (scheme_ != kSchemeGeo) throwBadLink();
    std::uint32_t at = coordinatesAt(text, start, latitude_, longitude_);
    // The comma commits the link to an altitude: "geo:1,2;u=35" ends here without one, while
    // "geo:1,2," throws in numberAt.
    if (charAt(text, at) == u',') {
        numberAt(text, at + 1, altitude_);
        hasAltitude_ = true;
    }
}

bool GeoLink::isValid() const { return Link::isValid() && onEarth(latitude_, longitude_); }

os::String GeoLink::toString() const {
    os::String out(u"geo:");
    out.append(os::String::fromDouble(latitude_));
    out.appendChar(u',');
    out.append(os::String::fromDouble(longitude_));
    if (hasAltitude_) {
        out.appendChar(u',');
        out.append(os::String::fromDouble(altitude_));
    }
    return out;
}

// --- NavigationLink -----------------------------------------------------------------

NavigationLink::NavigationLink(const os::String& text) { parse(text); }

void NavigationLink::parse(const os::String& text) {
    std::uint32_t pos = URI::parseScheme(*this, text);
    if (scheme_ != kSchemeNavigation) throwBadLink();
    for (;;) {
        // Each round takes one piece from pos. In "ll=1,2&q=a" the equals sign is at 2 and the
        // ampersand at 6, so the next round starts at 7.
        const int equals = text.find(u'=', pos);
        // A last parameter without a value says nothing.
        if (equals < 0) break;
        const auto e = std::uint32_t(equals);
        if (e == pos) throwBadLink();
        const int ampersand = text.find(u'&', e + 1);
        const std::uint32_t a = ampersand >= 0 ? std::uint32_t(ampersand) : text.length();
        os::String name = text.substr(pos, e - pos);
        os::String value = text.substr(e + 1, a - e - 1);
        name.toLower();
        value.toLower();
        // The numbers are read from the cut-out value and cannot run into the next parameter. A
        // bad position throws even when the link also has a query.
        if (name == u"ll") {
            // Whatever follows the two numbers is ignored, as in geo links.
            coordinatesAt(value, 0, latitude_, longitude_);
            hasPosition_ = true;
        } else if (name == u"title") {
            title_ = value;
        } else if (name == u"q") {
            query_ = value;
        } else if (name == u"mode") {
            hasMode_ = true;
            // Each mode parameter starts over, so the last one decides. "mode=d&mode=x" ends with
            // kModeUnknown and hasMode_ false, which mode() still tells apart from the default
            // kModeRecent of a link without the parameter.
            mode_ = kModeUnknown;
            for (std::int32_t mode = kModeDriving; mode <= kModeRecent; ++mode)
                if (value == kModeLetters[mode]) mode_ = mode;
            if (mode_ == kModeUnknown) hasMode_ = false;
        }
        if (a >= text.length()) break;
        pos = a + 1;
    }
    // This has to wait for the end of the loop: parameters come in any order, and a later "q=c"
    // may replace an empty "q=".
    if (!hasPosition_ && query_.isEmpty()) throwBadLink();
}

bool NavigationLink::isValid() const {
    if (!Link::isValid()) return false;
    return hasPosition_ ? onEarth(latitude_, longitude_) : !query_.isEmpty();
}

os::String NavigationLink::toString() const {
    os::String out(u"google.navigation:");
    bool first = true;
    if (hasPosition_) {
        appendParamSeparator(out, first);
        out.append(os::String(u"ll="));
        out.append(os::String::fromDouble(latitude_));
        out.appendChar(u',');
        out.append(os::String::fromDouble(longitude_));
    }
    if (!title_.isEmpty()) {
        appendParamSeparator(out, first);
        out.append(os::String(u"title="));
        out.append(title_);
    }
    if (!query_.isEmpty()) {
        appendParamSeparator(out, first);
        out.append(os::String(u"q="));
        out.append(query_);
    }
    if (hasMode_ && mode_ >= kModeDriving && mode_ <= kModeRecent) {
        appendParamSeparator(out, first);
        out.append(os::String(u"mode="));
        out.append(os::String(kModeLetters[mode_]));
    }
    return out;
}

}  // namespace net
