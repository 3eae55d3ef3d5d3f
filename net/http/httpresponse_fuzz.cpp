// Responses from servers: status lines, headers, chunked and compressed
// bodies from any bytes.  The first byte chooses how many bytes each read
// of the source hands out (as a socket would) and whether the body is read
// as UTF-8 text; every response must end with a body or its own exception.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/system/Exception.h"
#include "base/text/String.h"
#include "net/http/HttpResponse.h"
#include "net/testing/ByteSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint32_t perRead = (data[0] & 0x3F) + 1;
    const bool asText = (data[0] & 0x40) != 0;
    net::testing::ByteSource source(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), perRead);
    try {
        net::HttpResponse response(source, nullptr, 1u << 20);
        (void)net::HttpResponse::getErrorText(response);
        if (asText) {
            os::String text;
            os::String error;
            (void)net::readUtf8Text(response, text, error);
            return 0;
        }
        char block[333];
        std::uint64_t total = 0;
        while (std::uint32_t got = response.read(block, sizeof block)) {
            total += got;
            if (total > (1u << 20)) __builtin_trap();
        }
    } catch (const os::Exception&) {
    }
    return 0;
}
