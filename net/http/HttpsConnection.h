// The HTTP client over TLS: the same requests, responses and redirect
// rules as HttpConnection, with a TLS connection in place of the channel.
// The connection objects come from a SecureConnectionFactory, which the
// TLS layer provides; the TLS connection owns its input and output
// streams.
//
// All calls are synchronous, on the caller's thread.
#pragma once

#include <cstdint>
#include <memory>

#include "base/streams/Stream.h"
#include "base/text/String.h"
#include "net/http/HttpConnection.h"
#include "net/http/HttpResponse.h"
#include "net/uri/Uri.h"

namespace os {
class Event;
}

namespace net {

// One TLS connection to a host and port, not yet open when it is made.
class SecureConnection {
public:
    virtual ~SecureConnection() = default;
    // Connects and completes the handshake, or reports why not in
    // errorText; true when open.
    virtual bool open(os::Event* cancel) = 0;
    // Whether the open connection can still carry a request; may throw
    // os::IOException, which counts as no.
    virtual bool isAlive() = 0;
    virtual os::InputStream& input() = 0;
    virtual os::OutputStream& output() = 0;
    virtual os::String errorText() = 0;
    virtual const os::String& host() const = 0;
    virtual std::uint16_t port() const = 0;
};

class SecureConnectionFactory {
public:
    virtual ~SecureConnectionFactory() = default;
    // A connection to the target's host and port, owned by the caller;
    // null when there can be none.
    virtual std::unique_ptr<SecureConnection> createConnection(const URI& target) = 0;
};

class HttpsConnection {
public:
    // The factory stays the caller's.
    HttpsConnection(SecureConnectionFactory& factory, os::Event* cancel);
    ~HttpsConnection();
    HttpsConnection(const HttpsConnection&) = delete;
    HttpsConnection& operator=(const HttpsConnection&) = delete;

    // GET and POST; as HttpConnection's.  Only https targets are sent.
    HttpResponse* send(const HttpRequest& request);
    HttpResponse* post(const HttpRequest& request);

    const os::String& errorText() const { return errorText_; }
    HttpResponse* response() const { return response_.get(); }

    // No close was asked for, the connection is alive, its input has not
    // ended and it goes to the target's host and port.
    bool canReuse(const URI& target);

private:
    HttpResponse* call(const HttpRequest& request, std::int32_t method);
    HttpResponse* perform(const HttpRequest& request, std::int32_t method, std::int32_t budget);

    os::String errorText_;
    SecureConnectionFactory& factory_;
    std::unique_ptr<SecureConnection> connection_;
    std::unique_ptr<HttpResponse> response_;
    os::Event* cancel_;
    bool closeAfterResponse_ = false;
};

}  // namespace net
