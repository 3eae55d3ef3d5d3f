/*
 * Runs readEndpointTable over real files in a temporary folder and checks two results per case:
 * the weather endpoint the table ends with, and the exact messages. The cases cover the choice of
 * file, a bad line and files that are not there.
 */
#include "program/glue/OnlineIdentity.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/testing/TempFolder.h"
#include "base/text/Encoding.h"

namespace program {
namespace {

// Joins scheme, host and port with spaces, so one string comparison covers all three.
std::string weatherOf(const net::EndpointTable& table) {
    const net::Endpoint& e = table.endpoint(net::Service::Weather);
    return os::toUtf8String(e.scheme) + " " + os::toUtf8String(e.host) + " " + std::to_string(e.port);
}

TEST(EndpointTableFile, TheNamedFileWinsOverTheInstalledOneAndItsProblemsNameIt) {
    os::testing::TempFolder folder("endpoints");
    const std::string installed = folder.hostOf("endpoints.txt");
    const std::string named = folder.hostOf("mine.txt");
    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // read.
    std::ofstream(installed) << "weather https installed.example 443\n";
    std::ofstream(named) << "weather http localhost 8080\nchat tls h 1\n";

    // In the last case the installed file exists, yet the default host is expected: a named file
    // that fails is not replaced by it.
    const struct {
        const char* what;
        const char* named;
        std::string installed;
        const char* weather;
        std::vector<std::string> messages;
    } cases[] = {
        {"no name: the installed table", nullptr, installed, "https installed.example 443", {}},
        {"an empty name counts as none", "", installed, "https installed.example 443", {}},
        {"the named table, its bad line told with its path",
         named.c_str(),
         installed,
         "http localhost 8080",
         {named + ": line 2: no service is named \"chat\""}},
        {"no installed table: the defaults, quietly",
         nullptr,
         folder.hostOf("gone.txt"),
         "https weather.orvalis.invalid 443",
         {}},
        {"a named table that is not there is told",
         "/nonexistent/endpoints.txt",
         installed,
         "https weather.orvalis.invalid 443",
         {"the endpoint table /nonexistent/endpoints.txt (ORVALIS_ENDPOINTS) was not read: it cannot be "
          "opened; the services keep their defaults"}},
    };
    for (const auto& c : cases) {
        // A fresh table for each case, so hosts read by one cannot pass for the defaults of the
        // next.
        net::EndpointTable table;
        std::vector<std::string> messages;
        readEndpointTable(c.named, c.installed, table, messages);
        EXPECT_EQ(weatherOf(table), c.weather) << c.what;
        EXPECT_EQ(messages, c.messages) << c.what;
    }
}

}  // namespace
}  // namespace program
