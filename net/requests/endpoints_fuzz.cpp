// The endpoint table's reader over any bytes: every line is taken or told,
// and what is taken is a table the services can use.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/requests/EndpointTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    net::EndpointTable table;
    std::vector<std::string> problems;
    table.read(std::string_view(reinterpret_cast<const char*>(data), size), problems);
    for (int i = 0; i < net::kServiceCount; ++i) {
        const net::Endpoint& endpoint = table.endpoint(static_cast<net::Service>(i));
        if (endpoint.port == 0 || endpoint.host.isEmpty() || endpoint.scheme.isEmpty()) __builtin_trap();
        for (std::uint32_t k = 0; k < endpoint.host.length(); ++k) {
            const char16_t c = endpoint.host.charAt(k)[0];
            const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                                 (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
            if (!allowed) __builtin_trap();
        }
    }
    return 0;
}
