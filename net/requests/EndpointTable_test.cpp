#include "net/requests/EndpointTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/Encoding.h"

namespace net {
namespace {

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

std::string describe(const Endpoint& e) {
    return utf8(e.scheme) + " " + utf8(e.host) + " " + std::to_string(e.port);
}

TEST(EndpointTable, EveryServiceHasADefaultThatReachesNoServer) {
    const EndpointTable table;
    const struct {
        Service service;
        const char* name;
        const char* expected;
    } cases[] = {
        {Service::Talk, "talk", "tls talk.orvalis.invalid 7390"},
        {Service::Transport, "transport", "tls transport.orvalis.invalid 7450"},
        {Service::VoiceList, "voicelist", "https voicelist.orvalis.invalid 443"},
        {Service::SpeedCams, "speedcams", "https speedcams.orvalis.invalid 443"},
        {Service::Update, "update", "https update.orvalis.invalid 443"},
        {Service::Weather, "weather", "https weather.orvalis.invalid 443"},
        {Service::PoiInfo, "poiinfo", "https poiinfo.orvalis.invalid 443"},
        {Service::Avatars, "avatars", "https avatars.orvalis.invalid 443"},
        {Service::Dispatch, "dispatch", "https dispatch.orvalis.invalid 443"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(table.endpoint(c.service)), c.expected) << c.name;
        EXPECT_EQ(utf8(os::String(EndpointTable::nameOf(c.service))), c.name);
        Service found;
        ASSERT_TRUE(EndpointTable::serviceNamed(c.name, found)) << c.name;
        EXPECT_EQ(found, c.service);
    }
    Service found;
    EXPECT_FALSE(EndpointTable::serviceNamed("Talk", found));
    EXPECT_FALSE(EndpointTable::serviceNamed("", found));
}

TEST(EndpointTable, ReadsLinesAndReportsWhatItCannotTake) {
    const struct {
        const char* what;
        const char* text;
        const char* talk;     // the talk endpoint afterwards
        const char* weather;  // the weather endpoint afterwards
        std::vector<std::string> problems;
    } cases[] = {
        {"a table with comments, blank lines, tabs, CR LF and a byte-order mark",
         "\xEF\xBB\xBF# servers\r\n\r\ntalk\ttls 127.0.0.1 17390  # local\r\nweather http localhost 8080\r\n",
         "tls 127.0.0.1 17390",
         "http localhost 8080",
         {}},
        {"a later line for a service wins",
         "talk tls a.example 1\ntalk tls b.example 2\n",
         "tls b.example 2",
         "https weather.orvalis.invalid 443",
         {}},
        {"no line end at the end",
         "weather https w.example 443",
         "tls talk.orvalis.invalid 7390",
         "https w.example 443",
         {}},
        {"words missing or too many",
         "talk tls host\nweather https h 1 extra\n",
         "tls talk.orvalis.invalid 7390",
         "https weather.orvalis.invalid 443",
         {"line 1: expected \"name scheme host port\"", "line 2: expected \"name scheme host port\""}},
        {"an unknown service; names are exact",
         "chat tls h 1\nTalk tls h 1\n",
         "tls talk.orvalis.invalid 7390",
         "https weather.orvalis.invalid 443",
         {"line 1: no service is named \"chat\"", "line 2: no service is named \"Talk\""}},
        {"a scheme the service is not reached by",
         "talk https h 1\nweather tls h 1\nweather ftp h 1\n",
         "tls talk.orvalis.invalid 7390",
         "https weather.orvalis.invalid 443",
         {"line 1: talk is reached by \"tls\", not \"https\"",
          "line 2: weather is reached by \"https\" or \"http\", not \"tls\"",
          "line 3: weather is reached by \"https\" or \"http\", not \"ftp\""}},
        {"hosts that are no host names",
         "talk tls -a.example 1\ntalk tls a..example 1\ntalk tls a.example. 1\ntalk tls a/b 1\n"
         "talk tls user@host 1\n",
         "tls talk.orvalis.invalid 7390",
         "https weather.orvalis.invalid 443",
         {"line 1: \"-a.example\" is no host name", "line 2: \"a..example\" is no host name",
          "line 3: \"a.example.\" is no host name", "line 4: \"a/b\" is no host name",
          "line 5: \"user@host\" is no host name"}},
        {"ports out of range or not numbers",
         "talk tls h 0\ntalk tls h 65536\ntalk tls h 70000\ntalk tls h -1\ntalk tls h 80a\ntalk tls h "
         "65535\n",
         "tls h 65535",
         "https weather.orvalis.invalid 443",
         {"line 1: \"0\" is no port (1 to 65535)", "line 2: \"65536\" is no port (1 to 65535)",
          "line 3: \"70000\" is no port (1 to 65535)", "line 4: \"-1\" is no port (1 to 65535)",
          "line 5: \"80a\" is no port (1 to 65535)"}},
    };
    for (const auto& c : cases) {
        EndpointTable table;
        std::vector<std::string> problems;
        table.read(c.text, problems);
        EXPECT_EQ(describe(table.endpoint(Service::Talk)), c.talk) << c.what;
        EXPECT_EQ(describe(table.endpoint(Service::Weather)), c.weather) << c.what;
        EXPECT_EQ(problems, c.problems) << c.what;
    }
}

TEST(EndpointTable, ATableLongerThanTheLimitIsRefusedWhole) {
    std::string text = "talk tls h.example 1\n";
    text.append(EndpointTable::kMaxTextBytes, '#');
    EndpointTable table;
    std::vector<std::string> problems;
    table.read(text, problems);
    EXPECT_EQ(describe(table.endpoint(Service::Talk)), "tls talk.orvalis.invalid 7390");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "the table is longer than 65536 bytes");
}

}  // namespace
}  // namespace net
