// Links and URLs: the table of schemes every link class shares, the common
// base of the link classes, and the "http://" or "https://" URL from which
// every request, redirect target and service address is built.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace net {

// Scheme indices of the table, in the order a text is matched against it.
constexpr std::int32_t kSchemeHttp = 0;
constexpr std::int32_t kSchemeHttps = 1;
constexpr std::int32_t kSchemeOwn = 2;
constexpr std::int32_t kSchemeGeo = 3;
constexpr std::int32_t kSchemeNavigation = 4;
constexpr std::int32_t kSchemeNone = 5;

// The prefix of a scheme index ("https://"); empty for kSchemeNone and for
// indices outside the table.
const char16_t* schemePrefixOf(std::int32_t scheme);
// The default port of a scheme index: 80, 443, 65535 for the link schemes,
// 0 for kSchemeNone and outside the table.
std::uint16_t defaultPortOf(std::int32_t scheme);

class Link {
public:
    // Scheme kSchemeNone, empty text.
    Link() = default;
    // Keeps the text and takes its scheme from the table as URI::parseScheme
    // does; throws os::InvalidURIException for a text that starts with ":".
    explicit Link(const os::String& text);
    virtual ~Link();
    Link(const Link&) = default;
    Link& operator=(const Link&) = default;

    // A scheme of the table.
    virtual bool isValid() const;
    // The link text as given.
    virtual os::String toString() const;

    std::int32_t schemeIndex() const { return scheme_; }
    const os::String& text() const { return text_; }
    // The prefix of the link's scheme; empty for kSchemeNone.
    os::String schemePrefix() const;

protected:
    std::int32_t scheme_ = kSchemeNone;
    os::String text_;

    friend class URI;
};

class URI : public Link {
public:
    // Scheme kSchemeNone, empty host and path, port 0: not valid until
    // filled.
    URI() = default;
    // Throws os::InvalidURIException with "Unsupported URL scheme" for
    // anything but http and https, and with "Port too big or not a number"
    // for a port text that is no number up to 65535.
    explicit URI(const os::String& text);

    // The base URL with its path replaced by path, taken as it stands.
    static URI fromBaseAndPath(const os::String& base, const os::String& path);

    // The index of the first prefix of the table that begins text, compared
    // without regard to ASCII case; kSchemeNone when none does.
    static std::int32_t findScheme(const os::String& text);
    // Sets link's scheme from the start of text and returns the length of
    // the prefix.  A text with no known prefix is taken as a host and path
    // of an http URL (scheme 0, result 0), unless it starts with ":", which
    // throws os::InvalidURIException "Unsupported URL scheme".
    static std::uint32_t parseScheme(Link& link, const os::String& text);

    // Scheme http or https and a host, a path and a port other than 0.
    bool isValid() const override;
    bool hasDefaultPort() const;
    // The URL again, the port left out where it is the scheme's default;
    // empty when not valid.
    os::String toString() const override;

    const os::String& host() const { return host_; }
    // From the first "/" after the host to the end, query included.
    const os::String& path() const { return path_; }
    std::uint16_t port() const { return port_; }
    void setPort(std::uint16_t port) { port_ = port; }
    // The same scheme, host and port with the path "/": the server alone,
    // also when the path is itself a whole URL.
    URI origin() const {
        URI server(*this);
        server.path_ = os::String(u"/");
        return server;
    }

private:
    os::String host_;
    os::String path_;
    std::uint16_t port_ = 0;
};

}  // namespace net
