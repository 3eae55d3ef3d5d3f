// How the transport names this installation to the services host: the
// 32-byte client identity and the version texts of each InitRequest.  The
// program fills it from the installation identifier and its version record,
// and tells the transport when the identity changes.
#pragma once

#include <array>
#include <cstdint>

#include "base/text/String.h"

namespace services {

struct TransportClientInfo {
    std::array<std::uint8_t, 32> clientId{};
    os::String appVersion;
    os::String platformName;
    os::String deviceName;
    os::String osName;
};

class TransportIdentity {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // Application thread: the identity is another now.
        virtual void identityChanged() = 0;
    };

    virtual ~TransportIdentity() = default;
    // Any thread.
    virtual TransportClientInfo clientInfo() = 0;
    // A listener is told of each change, and once when it is added.
    virtual void addListener(Listener* listener) = 0;
    virtual void removeListener(Listener* listener) = 0;
};

}  // namespace services
