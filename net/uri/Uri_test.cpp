// URLs as every request and service address is built from them: the scheme
// table, the split into host, port and path, and the text made again.
#include "net/uri/Uri.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/system/Exception.h"
#include "base/testing/CaughtAs.h"
#include "base/testing/Printers.h"

namespace net {
namespace {

using os::testing::toUtf8;

std::string messageOf(const char16_t* text) {
    try {
        URI uri{os::String(text)};
        return "parsed";
    } catch (const os::InvalidURIException& e) {
        return toUtf8(os::String(e.message()));
    }
}

TEST(Uri, SplitsHostPortAndPathAndWritesTheUrlAgain) {
    struct Case {
        const char16_t* text;
        std::int32_t scheme;
        const char* host;
        std::uint16_t port;
        const char* path;
        const char* written;
    } const cases[] = {
        {u"HTTPS://Srv", kSchemeHttps, "Srv", 443, "/", "https://Srv/"},
        {u"http://srv:8080/x?y=1", kSchemeHttp, "srv", 8080, "/x?y=1", "http://srv:8080/x?y=1"},
        {u"http://srv:80/x?y=1", kSchemeHttp, "srv", 80, "/x?y=1", "http://srv/x?y=1"},
        {u"https://srv:80/", kSchemeHttps, "srv", 80, "/", "https://srv:80/"},
        {u"https://srv:443", kSchemeHttps, "srv", 443, "/", "https://srv/"},
        // A colon after the first slash is part of the path.
        {u"http://srv/c:d", kSchemeHttp, "srv", 80, "/c:d", "http://srv/c:d"},
        // No prefix: a host and a path of an http URL.
        {u"maps.example/a/b", kSchemeHttp, "maps.example", 80, "/a/b", "http://maps.example/a/b"},
        {u"HtTp://h:65535/", kSchemeHttp, "h", 65535, "/", "http://h:65535/"},
        // Nothing but the port is split off the host.
        {u"http://user@h/p#frag", kSchemeHttp, "user@h", 80, "/p#frag", "http://user@h/p#frag"},
        // Port 0 parses, but names no server: the URL is not valid.
        {u"http://srv:0/a", kSchemeHttp, "srv", 0, "/a", ""},
        {u"http://:81/a", kSchemeHttp, "", 81, "/a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        const URI uri{os::String(c.text)};
        EXPECT_EQ(uri.schemeIndex(), c.scheme);
        EXPECT_EQ(toUtf8(uri.host()), c.host);
        EXPECT_EQ(uri.port(), c.port);
        EXPECT_EQ(toUtf8(uri.path()), c.path);
        EXPECT_EQ(toUtf8(uri.toString()), c.written);
        EXPECT_EQ(uri.isValid(), *c.written != '\0');
        // The URL keeps no text of its own: it is made from the parts.
        EXPECT_TRUE(uri.text().isEmpty());
    }
}

TEST(Uri, RefusesOtherSchemesAndBadPorts) {
    struct Case {
        const char16_t* text;
        const char* message;
    } const cases[] = {
        {u"http://srv:70000/", "Port too big or not a number"},
        {u"http://srv:65536", "Port too big or not a number"},
        {u"http://srv:x/", "Port too big or not a number"},
        {u"http://srv:/", "Port too big or not a number"},
        // 2^32 + 80 and 2^64 + 80 must not wrap round to port 80.
        {u"http://srv:4294967376/", "Port too big or not a number"},
        {u"http://srv:18446744073709551696/", "Port too big or not a number"},
        {u"http://srv:-80/", "Port too big or not a number"},
        // No known prefix and no leading colon: host "ftp", empty port text.
        {u"ftp://files/x", "Port too big or not a number"},
        {u":8080/x", "Unsupported URL scheme"},
        {u"geo:1,2", "Unsupported URL scheme"},
        {u"google.navigation:q=x", "Unsupported URL scheme"},
        {u"orvalis.api://page/show/map", "Unsupported URL scheme"},
    };
    for (const Case& c : cases) EXPECT_EQ(messageOf(c.text), c.message) << toUtf8(c.text);
    // Callers catch the family the redirect and link code relies on.
    EXPECT_TRUE(os::testing::caughtAs<os::FormatException>([] { URI uri{os::String(u"http://a:b/")}; }));
}

TEST(Uri, AnEmptyUrlIsNotValidUntilFilled) {
    const URI empty;
    EXPECT_EQ(empty.schemeIndex(), kSchemeNone);
    EXPECT_EQ(empty.port(), 0);
    EXPECT_FALSE(empty.isValid());
    EXPECT_FALSE(empty.hasDefaultPort());
    EXPECT_TRUE(empty.toString().isEmpty());
}

TEST(Uri, DefaultPortsAreThoseOfTheScheme) {
    EXPECT_TRUE(URI(os::String(u"https://a:443/")).hasDefaultPort());
    EXPECT_FALSE(URI(os::String(u"https://a:80/")).hasDefaultPort());
    EXPECT_TRUE(URI(os::String(u"http://a")).hasDefaultPort());
    EXPECT_FALSE(URI(os::String(u"http://a:0/")).hasDefaultPort());
}

TEST(Uri, ABaseAndAPathMakeAServiceUrl) {
    const URI uri = URI::fromBaseAndPath(os::String(u"https://svc.example:8443/old/path?q=1"),
                                         os::String(u"/speedcams/v5/index.ind"));
    EXPECT_EQ(toUtf8(uri.toString()), "https://svc.example:8443/speedcams/v5/index.ind");
    // The path is taken as it stands, even without its slash.
    EXPECT_EQ(toUtf8(URI::fromBaseAndPath(os::String(u"http://h"), os::String(u"x")).path()), "x");
    EXPECT_THROW(URI::fromBaseAndPath(os::String(u"geo:1,2"), os::String(u"/")), os::InvalidURIException);
}

TEST(Links, SchemesAreFoundInTableOrderWithoutRegardToCase) {
    struct Case {
        const char16_t* text;
        std::int32_t found;
        std::int32_t parsed;  // -1: parseScheme throws
        std::uint32_t length;
        const char* prefix;
    } const cases[] = {
        {u"http://a", kSchemeHttp, kSchemeHttp, 7, "http://"},
        {u"HTTPS://a", kSchemeHttps, kSchemeHttps, 8, "https://"},
        {u"Orvalis.API://page", kSchemeOwn, kSchemeOwn, 14, "orvalis.api://"},
        {u"GEO:1,2", kSchemeGeo, kSchemeGeo, 4, "geo:"},
        {u"google.NAVIGATION:q=a", kSchemeNavigation, kSchemeNavigation, 18, "google.navigation:"},
        // Cut-off prefixes and unknown schemes are read as http hosts.
        {u"http:/a", kSchemeNone, kSchemeHttp, 0, "http://"},
        {u"geo", kSchemeNone, kSchemeHttp, 0, "http://"},
        {u"mailto:a@b", kSchemeNone, kSchemeHttp, 0, "http://"},
        {u"", kSchemeNone, kSchemeHttp, 0, "http://"},
        {u":x", kSchemeNone, -1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        const os::String text(c.text);
        EXPECT_EQ(URI::findScheme(text), c.found);
        Link link;
        if (c.parsed < 0) {
            EXPECT_THROW(URI::parseScheme(link, text), os::InvalidURIException);
            EXPECT_THROW(Link{text}, os::InvalidURIException);
            continue;
        }
        EXPECT_EQ(URI::parseScheme(link, text), c.length);
        EXPECT_EQ(link.schemeIndex(), c.parsed);
        EXPECT_EQ(toUtf8(link.schemePrefix()), c.prefix);
        // A link made from a text keeps it as it is.
        const Link made(text);
        EXPECT_EQ(made.schemeIndex(), c.parsed);
        EXPECT_TRUE(made.isValid());
        EXPECT_EQ(toUtf8(made.toString()), toUtf8(text));
    }
    const Link none;
    EXPECT_EQ(none.schemeIndex(), kSchemeNone);
    EXPECT_FALSE(none.isValid());
    EXPECT_TRUE(none.schemePrefix().isEmpty());
    EXPECT_EQ(defaultPortOf(kSchemeGeo), 65535);
    EXPECT_EQ(defaultPortOf(kSchemeNone), 0);
}

}  // namespace
}  // namespace net
