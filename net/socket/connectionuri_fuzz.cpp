// Connection addresses can come from servers (download and service links):
// any text must give a host and a port in range, or false, and never read
// past the text.
#include <cstddef>
#include <cstdint>

#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "net/socket/ConnectionFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const os::String uri = os::fromUtf8(reinterpret_cast<const char*>(data), size);
    os::String host;
    std::uint16_t port = 0;
    if (net::splitHostPort(uri, host, port)) {
        if (host.length() == 0) __builtin_trap();
        if (host.length() > uri.length()) __builtin_trap();
    }
    return 0;
}
