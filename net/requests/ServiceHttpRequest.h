// The request every online feature sends to its server: an HTTP request
// that carries the program's one user agent from the start, so that no
// caller can forget it or send another.
#pragma once

#include <cstdint>

#include "net/http/HttpConnection.h"

namespace net {

class ServiceHttpRequest final : public HttpRequest {
public:
    // version kHttp10 or kHttp11; any other value makes the request invalid
    // when it is sent.
    ServiceHttpRequest(const URI& target, std::int32_t version);
};

}  // namespace net
