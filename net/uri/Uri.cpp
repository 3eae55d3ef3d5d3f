/*
 * Matches the start of a text against a fixed table of prefixes and cuts the rest into host, port
 * and path. The constructors of Link and URI both go through URI::parseScheme, which sets scheme_
 * and returns the offset where the host begins. Link accepts each index of the table, while URI
 * goes on only with http and https. URI::toString joins the parts again, and the text_ inherited
 * from Link stays empty in a URI built from a text.
 */
#include "net/uri/Uri.h"

#include "base/system/Exception.h"
#include "base/text/Translate.h"

namespace net {

namespace {

struct Scheme {
    const char16_t* prefix;
    std::uint32_t length;
    std::uint16_t port;
};

// The kScheme constants index this table, so rows and constants must keep the same order and
// number. Each length must equal the units of its prefix, and prefixes must be lower case, because
// startsWithNoCase folds only the text.
constexpr Scheme kSchemes[] = {
    {u"http://", 7, 80},
    {u"https://", 8, 443},
    {u"orvalis.api://", 14, 65535},
    {u"geo:", 4, 65535},
    {u"google.navigation:", 18, 65535},
};

constexpr char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool startsWithNoCase(const os::String& text, const Scheme& scheme) {
    if (text.length() < scheme.length) return false;
    const char16_t* chars = text.c_str();
    for (std::uint32_t i = 0; i < scheme.length; ++i)
        if (lowerAscii(chars[i]) != scheme.prefix[i]) return false;
    return true;
}

bool inTable(std::int32_t scheme) { return scheme >= kSchemeHttp && scheme < kSchemeNone; }

[[noreturn]] void throwUnsupported() { throw os::InvalidURIException(os::tr(u"Unsupported URL scheme")); }

}  // namespace

const char16_t* schemePrefixOf(std::int32_t scheme) {
    return inTable(scheme) ? kSchemes[scheme].prefix : u"";
}

std::uint16_t defaultPortOf(std::int32_t scheme) { return inTable(scheme) ? kSchemes[scheme].port : 0; }

// --- Link ---------------------------------------------------------------------------

Link::Link(const os::String& text) : text_(text) { URI::parseScheme(*this, text); }

Link::~Link() = default;

bool Link::isValid() const { return inTable(scheme_); }

os::String Link::toString() const { return text_; }

os::String Link::schemePrefix() const { return os::String(schemePrefixOf(scheme_)); }

// --- URI ----------------------------------------------------------------------------

std::int32_t URI::findScheme(const os::String& text) {
    for (std::int32_t scheme = kSchemeHttp; scheme < kSchemeNone; ++scheme)
        if (startsWithNoCase(text, kSchemes[scheme])) return scheme;
    return kSchemeNone;
}

std::uint32_t URI::parseScheme(Link& link, const os::String& text) {
    const std::int32_t scheme = findScheme(text);
    if (scheme != kSchemeNone) {
        link.scheme_ = scheme;
        return kSchemes[scheme].length;
    }
    if (text.length() != 0 && text.c_str()[0] == u':') throwUnsupported();
    link.scheme_ = kSchemeHttp;
    return 0;
}

URI::URI(const os::String& text) {
    const std::uint32_t start = parseScheme(*this, text);
    if (scheme_ != kSchemeHttp && scheme_ != kSchemeHttps) throwUnsupported();
    const int slash = text.find(u'/', start);
    int colon = text.find(u':', start);
    if (slash >= 0 && colon > slash) colon = -1;
    const std::uint32_t hostEnd = slash >= 0 ? std::uint32_t(slash) : text.length();
    if (colon >= 0) {
        host_ = text.substr(start, std::uint32_t(colon) - start);
        const os::String portText = text.substr(std::uint32_t(colon) + 1, hostEnd - std::uint32_t(colon) - 1);
        bool failed = false;
        // Read wide so that a long digit run cannot wrap into range.
        const std::uint64_t port = portText.toUInt64(&failed);
        if (failed || port > 65535) throw os::InvalidURIException(os::tr(u"Port too big or not a number"));
        port_ = std::uint16_t(port);
    } else {
        host_ = text.substr(start, hostEnd - start);
        port_ = defaultPortOf(scheme_);
    }
    path_ = slash >= 0 ? text.substr(std::uint32_t(slash)) : os::String(u"/");
}

URI URI::fromBaseAndPath(const os::String& base, const os::String& path) {
    URI uri(base);
    uri.path_ = path;
    return uri;
}

bool URI::isValid() const { return Link::isValid() && !host_.isEmpty() && !path_.isEmpty() && port_ != 0; }

bool URI::hasDefaultPort() const { return isValid() && port_ == defaultPortOf(scheme_); }

os::String URI::toString() const {
    if (!isValid()) return os::String();
    os::String out(schemePrefixOf(scheme_));
    out.append(host_);
    if (port_ != defaultPortOf(scheme_)) {
        out.appendChar(u':');
        out.append(os::String::fromUInt(port_));
    }
    out.append(path_);
    return out;
}

}  // namespace net
