/*
 * Builds an HTTP request whose constructor sets the user agent before any caller sees it.
 */
#include "net/requests/ServiceHttpRequest.h"

#include "app/servertalk/ClientIdentity.h"

namespace net {

ServiceHttpRequest::ServiceHttpRequest(const URI& target, std::int32_t version)
    : HttpRequest(target, version) {
    setUserAgent(app::userAgent());
}

}  // namespace net
