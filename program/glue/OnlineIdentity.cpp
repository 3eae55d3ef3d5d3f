/*
 * Picks one endpoint file, reads it whole and lets the endpoint table parse it, gathering the
 * problems as texts. The process-wide variant fills the shared process table and prints those
 * texts. The installation's identifier is loaded separately and handed to the application. Both
 * belong before the transport is built, since its holder looks up its host in that table.
 */
#include "program/glue/OnlineIdentity.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/servertalk/ClientIdentity.h"
#include "base/log/Log.h"
#include "base/text/Encoding.h"
#include "net/requests/InstallationIdentifier.h"

namespace program {

namespace {

constexpr const char* kEndpointsFile = "endpoints.txt";

// The whole file, or false when it cannot be opened or is longer than a
// table may be.
bool readHostFile(const std::string& path, std::string& text, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "it cannot be opened";
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = "it cannot be read";
        return false;
    }
    // A text of exactly kMaxTextBytes still passes; one byte more is refused.
    if (text.size() > net::EndpointTable::kMaxTextBytes) {
        why = "it is longer than an endpoint table may be";
        return false;
    }
    return true;
}

}  // namespace

void readEndpointTable(const char* named, const std::string& installed, net::EndpointTable& table,
                       std::vector<std::string>& messages) {
    // An empty name counts as none. The path is chosen once, so a named file that fails does not
    // fall back to the installed one.
    const bool isNamed = named != nullptr && named[0] != '\0';
    const std::string path = isNamed ? std::string(named) : installed;
    std::string text;
    std::string why;
    if (!readHostFile(path, text, why)) {
        // The installed table may be gone; the defaults reach no server
        // either, so only a table the user named is worth a word.
        if (isNamed)
            messages.push_back("the endpoint table " + path + " (ORVALIS_ENDPOINTS) was not read: " + why +
                               "; the services keep their defaults");
        return;
    }
    // The table reports problems by line only, so each gets the path in front.
    std::vector<std::string> problems;
    table.read(text, problems);
    for (const std::string& problem : problems) messages.push_back(path + ": " + problem);
}

void readProcessEndpointTable(const std::string& programFolder) {
    std::vector<std::string> messages;
    // getenv gives null when the variable is unset, which selects the installed path.
    readEndpointTable(std::getenv("ORVALIS_ENDPOINTS"), programFolder + "/" + kEndpointsFile,
                      net::EndpointTable::process(), messages);
    for (const std::string& message : messages) std::fprintf(stderr, "orvalis: %s\n", message.c_str());
}

void loadInstallationIdentity(const os::Path& settingsFolder) {
    const net::InstallationIdentifier identifier = net::loadInstallationIdentifier(settingsFolder);
    // The bytes are handed over before the problem is looked at, so a reported problem does not
    // stop the start.
    app::setDeviceIdentifier(identifier.bytes);
    if (!identifier.problem.empty()) {
        std::fprintf(stderr, "orvalis: %s\n", identifier.problem.c_str());
        os::Log::printf(u"%ls", os::fromUtf8(identifier.problem.data(), identifier.problem.size()));
    }
}

}  // namespace program
