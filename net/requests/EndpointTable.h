// The servers of the online services: one table of scheme, host and port by
// service, read from "endpoints.txt" in the program folder or from the file
// ORVALIS_ENDPOINTS names.  No server exists for the defaults: their hosts
// lie under the reserved "invalid" domain, so a service without a server
// fails at its look-up with its own message, and nothing hangs.
//
// A line is "name scheme host port"; "#" starts a comment; blank lines are
// passed over.  A line that cannot be taken is reported and changes
// nothing, so its service keeps what it had.  A later line for the same
// service wins.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/String.h"

namespace net {

enum class Service : std::uint8_t {
    Talk,
    Transport,
    VoiceList,
    SpeedCams,
    Update,
    Weather,
    PoiInfo,
    Avatars,
    Dispatch,
};
inline constexpr int kServiceCount = 9;

struct Endpoint {
    // "tls" for the two stream services, "https" or "http" for the others.
    os::String scheme;
    os::String host;
    std::uint16_t port = 0;
};

class EndpointTable {
public:
    // Every service at its default.
    EndpointTable();

    // The service's name in the table's lines ("talk", "transport", ...).
    static const char16_t* nameOf(Service service);
    // False for a name that is no service's.
    static bool serviceNamed(std::string_view name, Service& service);

    // Takes the lines of UTF-8 text into the table; what could not be taken
    // goes to problems, one text a line ("line 3: ...").  A text longer than
    // kMaxTextBytes is refused whole.
    void read(std::string_view text, std::vector<std::string>& problems);
    static constexpr std::size_t kMaxTextBytes = 64 * 1024;

    const Endpoint& endpoint(Service service) const { return endpoints_[static_cast<int>(service)]; }

    // The process's table: the defaults until the program has read its
    // file at start-up, before any service runs.
    static EndpointTable& process();

private:
    Endpoint endpoints_[kServiceCount];
};

}  // namespace net
