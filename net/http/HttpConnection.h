// The client side of HTTP/1.0 and HTTP/1.1: a request with its header and
// parameter lists and its body kinds, the bytes it puts on the wire, and
// the connection that opens or reuses a channel through a connection
// factory, sends one request at a time and follows redirects.
//
// Redirects are followed at most kMaxRedirects times; the connection for
// each target is chosen by its scheme, a secure target never redirects to
// a plain one, and credentials ("Authorization", "Cookie") are not carried
// to another host.
//
// All calls are synchronous, on the caller's thread; the cancel event may
// be set from any thread and ends every wait on the socket.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/streams/Stream.h"
#include "base/text/String.h"
#include "net/http/HttpResponse.h"
#include "net/uri/Uri.h"

namespace os {
class Event;
}

namespace net {

class ConnectionFactory;
class HttpChannel;

// Ordered name/value pairs; names compare without regard to ASCII case.
class HttpHeaderList {
public:
    using Pair = std::pair<os::String, os::String>;

    // Replaces the value of the first entry of that name, or appends one.
    void set(const os::String& name, const os::String& value);
    // Appends a pair even when the name is there already.
    void add(const os::String& name, const os::String& value);
    // The value of the first entry of that name; empty when none.
    os::String get(const os::String& name) const;
    // Removes every entry of that name.
    void remove(const os::String& name);

    bool isEmpty() const { return pairs_.empty(); }
    std::size_t count() const { return pairs_.size(); }
    const std::vector<Pair>& pairs() const { return pairs_; }

private:
    std::vector<Pair> pairs_;
};

// A request body: its bytes, their count and their content type.
class HttpRequestBody {
public:
    virtual ~HttpRequestBody() = default;
    virtual std::uint32_t size() const = 0;
    virtual const os::String& contentType() const = 0;
    virtual void write(os::OutputStream& output) const = 0;
};

// The UTF-8 bytes of a text; throws os::IOException "UTF-8 conversion
// failed" for a text that has no UTF-8 form.
class HttpTextBody : public HttpRequestBody {
public:
    HttpTextBody(const os::String& text, const os::String& type);
    std::uint32_t size() const override { return static_cast<std::uint32_t>(bytes_.size()); }
    const os::String& contentType() const override { return type_; }
    void write(os::OutputStream& output) const override;

protected:
    std::string bytes_;
    os::String type_;
};

class HttpXmlBody final : public HttpTextBody {
public:
    explicit HttpXmlBody(const os::String& text);
};

class HttpJsonBody final : public HttpTextBody {
public:
    explicit HttpJsonBody(const os::String& text);
};

// Form parameters as "name=value" pairs joined by "&", values URL-encoded.
class HttpFormBody final : public HttpTextBody {
public:
    explicit HttpFormBody(const HttpHeaderList& parameters);
};

class HttpRequest : public URI {
public:
    static constexpr std::int32_t kGet = 0;
    static constexpr std::int32_t kPost = 1;
    static constexpr std::int32_t kHttp10 = 0;
    static constexpr std::int32_t kHttp11 = 1;

    // Copies the target; empty lists and texts.
    HttpRequest(const URI& target, std::int32_t version);

    HttpHeaderList& headers() { return headers_; }
    const HttpHeaderList& headers() const { return headers_; }
    // Sent in the query string for GET, as the body for POST.
    HttpHeaderList& formParameters() { return form_; }
    const HttpHeaderList& formParameters() const { return form_; }
    // Always sent in the query string.
    HttpHeaderList& queryParameters() { return query_; }
    const HttpHeaderList& queryParameters() const { return query_; }
    // POST bodies when not empty, after the form parameters.
    void setXmlText(const os::String& text) { xml_ = text; }
    void setJsonText(const os::String& text) { json_ = text; }
    const os::String& xmlText() const { return xml_; }
    const os::String& jsonText() const { return json_; }
    std::int32_t version() const { return version_; }
    void setUserAgent(const os::String& text);

    // The most decoded body bytes a response to this request may bring;
    // a larger body fails "Response body is too large".
    std::uint64_t bodyLimit() const { return bodyLimit_; }
    void setBodyLimit(std::uint64_t bytes) { bodyLimit_ = bytes; }

    // Replaces the target, keeping everything else.
    void setTarget(const URI& target) { static_cast<URI&>(*this) = target; }

    // Writes the request for method (kGet or kPost) to output.  False, with
    // nothing written, for an invalid target, version or method, or a CR,
    // LF or zero character in the request line or a header.  Throws
    // HTTPProtocolException for a character above 255 there.
    bool write(os::OutputStream& output, std::int32_t method) const;

private:
    HttpHeaderList headers_;
    HttpHeaderList form_;
    HttpHeaderList query_;
    os::String xml_;
    os::String json_;
    std::int32_t version_;
    std::uint64_t bodyLimit_ = HttpResponse::kDefaultBodyLimit;
};

// Writes each UTF-16 unit of text as one byte; throws HTTPProtocolException
// "Attempt to send non Latin1 character through HTTP." for a unit above 255.
void writeLatin1(os::OutputStream& output, const os::String& text);

// The request that follows a redirect answering request (sent with method):
// 301 and 302, and 307 after GET, repeat the request at the Location, 303
// asks for the Location with GET and nothing of the first request.  False
// when the answer is no redirect (or one without a Location); throws
// HTTPProtocolException when a secure request is sent on to a plain address.
bool redirectOf(const HttpRequest& request, std::int32_t method, const HttpStatusInfo& info,
                HttpRequest& next, std::int32_t& nextMethod);
// Reads a response to its end in blocks of 1024 bytes.
void drainBody(HttpResponse& response);

class HttpConnection {
public:
    static constexpr std::int32_t kMaxRedirects = 10;

    // Without a factory the connection makes plain TCP connections of its
    // own.  Both stay the caller's.
    HttpConnection(ConnectionFactory* factory, os::Event* cancel);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Where https targets get their connections (none: they fail).  Stays
    // the caller's.
    void setSecureFactory(ConnectionFactory* factory) { secureFactory_ = factory; }

    // GET and POST.  The response stays the connection's until the next
    // request; null on failure, with the reason in errorText.  Any status
    // is a response: callers judge it.
    HttpResponse* send(const HttpRequest& request);
    HttpResponse* post(const HttpRequest& request);

    const os::String& errorText() const { return errorText_; }
    HttpResponse* response() const { return response_.get(); }

    // The channel may carry a request for target: no close was asked for,
    // the socket is writable, its input has not ended and it goes to the
    // same scheme, host and port.
    bool canReuse(const URI& target);

private:
    HttpResponse* call(const HttpRequest& request, std::int32_t method);
    HttpResponse* perform(const HttpRequest& request, std::int32_t method, std::int32_t budget);
    ConnectionFactory* factoryFor(const URI& target);

    os::String errorText_;
    std::shared_ptr<HttpChannel> channel_;
    ConnectionFactory* factory_;
    std::unique_ptr<ConnectionFactory> ownFactory_;
    ConnectionFactory* secureFactory_ = nullptr;
    std::unique_ptr<HttpResponse> response_;
    os::Event* cancel_;
    bool closeAfterResponse_ = false;
};

}  // namespace net
