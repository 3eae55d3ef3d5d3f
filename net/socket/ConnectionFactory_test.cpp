// The host and port a connection takes from a URL.
#include "net/socket/ConnectionFactory.h"

#include <gtest/gtest.h>

#include "base/testing/Printers.h"
#include "base/text/Encoding.h"

namespace net {
namespace {

// The rows sit at the edges of the rules: 65535 is the last port taken and 65536 the first
// refused, "123456" fails for its six digits before a number is made, and "-1" fails at the minus
// sign.
TEST(SplitHostPort, TheUrlGivesTheHostAndThePort) {
    struct Case {
        const char16_t* url;
        bool ok;
        const char16_t* host;
        std::uint16_t port;
    } const cases[] = {
        {u"http://weather.example.org/forecast?x=1", true, u"weather.example.org", 80},
        {u"https://example.org", true, u"example.org", 443},
        {u"http://127.0.0.1:8080/a", true, u"127.0.0.1", 8080},
        {u"example.org:7390", true, u"example.org", 7390},
        {u"ftp://example.org", true, u"example.org", 0},
        {u"example.org:65535#top", true, u"example.org", 65535},
        {u"", false, u"", 0},
        {u"http://", false, u"", 0},
        {u"http://:80", false, u"", 0},
        {u"example.org:", false, u"", 0},
        {u"example.org:0", false, u"", 0},
        {u"example.org:65536", false, u"", 0},
        {u"example.org:123456", false, u"", 0},
        {u"example.org:-1", false, u"", 0},
    };
    // Each URL gets a new host and port, so no row can pass on what an earlier one left behind.
    for (const Case& c : cases) {
        os::String host;
        std::uint16_t port = 0;
        EXPECT_EQ(splitHostPort(os::String(c.url), host, port), c.ok) << os::toUtf8String(os::String(c.url));
        // A refused URL promises nothing about host and port, so they are compared only after
        // success.
        if (c.ok) {
            EXPECT_EQ(host, os::String(c.host)) << os::toUtf8String(os::String(c.url));
            EXPECT_EQ(port, c.port) << os::toUtf8String(os::String(c.url));
        }
    }
}

}  // namespace
}  // namespace net
