/*
 * Sends GET and POST requests over one kept connection and follows redirects. A call goes through
 * perform, which reuses or opens a channel, has the request write itself to the buffered output,
 * flushes, and builds the response on the channel's input; a redirect repeats this with a new
 * request and a smaller budget. The channel is shared with the response, and it is used again when
 * the previous response was read to its end and scheme, host and port are the same. Failures reach
 * the caller of send or post as a null response with the reason in errorText_.
 */
#include "net/http/HttpConnection.h"

#include <cstring>
#include <string>

#include "base/streams/BufferedStreams.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "base/text/Translate.h"
#include "base/text/UrlCoding.h"
#include "net/http/TcpStreams.h"
#include "net/socket/ConnectionFactory.h"
#include "net/socket/SocketLease.h"
#include "net/socket/StreamExceptions.h"
#include "platform/TcpConnection.h"

namespace net {

namespace {

constexpr std::uint32_t kChannelBlock = 4096;
constexpr std::uint32_t kWritableWaitMs = 60000;
constexpr std::uint32_t kDrainBlock = 1024;

// Folds the letters A to Z and leaves other characters alone, so the comparison does not depend on
// a locale.
char16_t headerFold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool sameNoCase(const os::String& a, const os::String& b) {
    if (a.length() != b.length()) return false;
    for (std::uint32_t i = 0; i < a.length(); ++i)
        if (headerFold(a.c_str()[i]) != headerFold(b.c_str()[i])) return false;
    return true;
}

// The channel's input: 4096-byte blocks over the socket stream.  A fill
// takes what one receive brings and never waits for a whole block, and a
// large read goes straight into the caller's buffer.
class ChannelInput final : public os::InputStream {
public:
    ChannelInput(SocketLease* lease) : source_(lease), lease_(lease) {}

    void close() override { source_.close(); }
    const os::String& name() const override { return source_.name(); }
    std::uint64_t size() override { return source_.size(); }
    // Nothing buffered and the peer has ended the stream.  A socket with
    // something to read is looked at without waiting, so that a channel
    // the server has closed since is not taken for a live one.
    bool atEnd() override {
        // Bytes still in the block count as input even when the peer has already closed, so they
        // are checked before the socket.
        if (position_ < fill_) return false;
        if (source_.atEnd()) return true;
        if (!lease_->isOpen()) return true;
        // The socket's own wait has no zero-time form (and notes a time-out
        // as the socket's error), so the descriptor is polled here.
        platform::SocketReadiness ready;
        const int polled =
            platform::tcpPoll(lease_->connection().handle().descriptor(), true, false, 0, ready);
        // A socket also becomes readable when the peer closes it, so readiness alone does not tell
        // data from the end; the peek does. With nothing to read at the moment the stream counts
        // as still open.
        if (polled > 0 && (ready.readable || ready.failed)) return source_.peekByte() < 0;
        return false;
    }
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        if (count == 0) return 0;
        if (position_ >= fill_) {
            // Going past the block is right here because it is empty. With 10 bytes buffered, a
            // read of 5000 returns those 10 first, and the next read may go direct, so the order
            // of the bytes is kept.
            if (count >= kChannelBlock) return source_.read(buffer, count);
            position_ = 0;
            fill_ = source_.read(block_, kChannelBlock);
            if (fill_ == 0) return 0;
        }
        const std::uint32_t n = count < fill_ - position_ ? count : fill_ - position_;
        std::memcpy(buffer, block_ + position_, n);
        position_ += n;
        return n;
    }
    std::int32_t readByte() override {
        std::uint8_t byte;
        return read(&byte, 1) == 1 ? byte : -1;
    }
    void seek(std::int64_t, std::int32_t) override {}
    // The source is ahead by what is buffered but unread: with 4096 bytes received and 100 handed
    // out, 4096 - 3996 gives 100.
    std::int64_t tell() override { return source_.tell() - (fill_ - position_); }

private:
    TCPInputStream source_;
    SocketLease* lease_;
    std::uint8_t block_[kChannelBlock];
    std::uint32_t position_ = 0;
    std::uint32_t fill_ = 0;
};

}  // namespace

// One open connection with its lease and buffered streams.  Counted: the
// body stream of a response keeps it alive while the body is read.
class HttpChannel {
public:
    // Takes over the lease along with the connection: the destructor releases it, so the caller
    // must not do so once the channel exists.
    HttpChannel(std::unique_ptr<SocketConnection> connection, SocketLease* lease, const URI& target)
        : connection_(std::move(connection)),
          lease_(lease),
          input_(std::make_unique<ChannelInput>(lease)),
          output_(std::make_unique<os::BufferedOutputStream>(new TCPOutputStream(lease), kChannelBlock)),
          target_(target) {}
    ~HttpChannel() {
        // Unsent bytes of a failed request are not sent after it.
        if (auto* target = output_->target()) target->close();
        // Both streams work on the lease and the lease came from the connection, so they are taken
        // down in that order.
        output_.reset();
        input_.reset();
        lease_->release();
        connection_.reset();
    }
    HttpChannel(const HttpChannel&) = delete;
    HttpChannel& operator=(const HttpChannel&) = delete;

    SocketLease& lease() { return *lease_; }
    os::InputStream& input() { return *input_; }
    os::OutputStream& output() { return *output_; }
    const URI& target() const { return target_; }

private:
    std::unique_ptr<SocketConnection> connection_;
    SocketLease* lease_;
    std::unique_ptr<ChannelInput> input_;
    std::unique_ptr<os::BufferedOutputStream> output_;
    URI target_;
};

// Replaces the value of the first pair whose name matches without regard to case, keeping its
// place and the spelling of its name. Later pairs of the same name, which add can create, stay as
// they are.
void HttpHeaderList::set(const os::String& name, const os::String& value) {
    for (auto& pair : pairs_) {
        if (sameNoCase(pair.first, name)) {
            pair.second = value;
            return;
        }
    }
    pairs_.emplace_back(name, value);
}

void HttpHeaderList::add(const os::String& name, const os::String& value) {
    pairs_.emplace_back(name, value);
}

// Returns the first match. An empty result means either no such name or an empty value; callers
// here treat the two alike.
os::String HttpHeaderList::get(const os::String& name) const {
    for (const auto& pair : pairs_)
        if (sameNoCase(pair.first, name)) return pair.second;
    return os::String();
}

void HttpHeaderList::remove(const os::String& name) {
    // Takes out all pairs of the name, so a header that was added twice does not survive in its
    // second copy.
    std::erase_if(pairs_, [&](const Pair& pair) { return sameNoCase(pair.first, name); });
}

HttpRequest::HttpRequest(const URI& target, std::int32_t version) : URI(target), version_(version) {}

void HttpRequest::setUserAgent(const os::String& text) { headers_.set(os::String(u"User-Agent"), text); }

namespace {

[[noreturn]] void throwNonLatin1() {
    throw HTTPProtocolException(os::tr(u"Attempt to send non Latin1 character through HTTP."));
}

// The head of a request as bytes.  Latin-1 only; false for a character
// that would end a line or the head early.
class HeadWriter {
public:
    // There are two ways to fail: a character above 255 throws, while CR, LF or NUL returns false.
    // In both cases the characters before it are already in bytes_, so the caller has to drop the
    // whole head.
    bool text(const os::String& value) {
        for (std::uint32_t i = 0; i < value.length(); ++i) {
            const char16_t c = value.c_str()[i];
            if (c > 255) throwNonLatin1();
            if (c == u'\r' || c == u'\n' || c == 0) return false;
            bytes_.push_back(static_cast<char>(c));
        }
        return true;
    }
    void raw(const char* value) { bytes_.append(value); }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

os::String encodeValue(const os::String& value) {
    try {
        // Encoding errors are turned into the protocol exception, so callers meet one type for
        // text that cannot be sent.
        return os::UrlCoding::encode(value);
    } catch (const os::UrlCodingException& e) {
        throw HTTPProtocolException(e.messageText());
    }
}

// Query parameters after the path: "?" or "&" before the first as the path
// asks, then name=value pairs joined by "&" (values URL-encoded).
class HttpQueryWriter {
public:
    enum State { kNoQuery, kOpenQuery, kContinuedQuery };

    // Examples: "/a" gives kNoQuery, "/a?" gives kOpenQuery and needs no separator, "/a?x=1" gives
    // kContinuedQuery.
    static State stateAfter(const os::String& path) {
        if (path.endsWith(os::String(u"?"))) return kOpenQuery;
        return path.find(u'?') >= 0 ? kContinuedQuery : kNoQuery;
    }

    explicit HttpQueryWriter(State state) : state_(state) {}

    bool append(HeadWriter& out, const HttpHeaderList& list) {
        // An empty list leaves the state untouched, so a list appended after it still gets the
        // right separator.
        if (list.isEmpty()) return true;
        if (state_ == kNoQuery) out.raw("?");
        if (state_ == kContinuedQuery) out.raw("&");
        bool first = true;
        for (const auto& [name, value] : list.pairs()) {
            if (!first) out.raw("&");
            first = false;
            if (!out.text(name)) return false;
            out.raw("=");
            if (!out.text(encodeValue(value))) return false;
        }
        // Lets a second list join the first: path "/a" with x=1 and then y=2 becomes "/a?x=1&y=2".
        state_ = kContinuedQuery;
        return true;
    }

private:
    State state_;
};

bool headerLine(HeadWriter& out, const os::String& name, const os::String& value) {
    if (!out.text(name)) return false;
    out.raw(": ");
    if (!out.text(value)) return false;
    out.raw("\r\n");
    return true;
}

}  // namespace

HttpTextBody::HttpTextBody(const os::String& text, const os::String& type)
    : bytes_(os::toUtf8String(text)), type_(type) {
    // An empty result for text that is not empty is how a failed conversion shows; without this
    // check an empty body would be sent in its place.
    if (bytes_.empty() && !text.isEmpty()) throw os::IOException(u"UTF-8 conversion failed");
}

void HttpTextBody::write(os::OutputStream& output) const {
    if (!bytes_.empty()) os::OutputStream::writeAll(output, bytes_.data(), size());
}

HttpXmlBody::HttpXmlBody(const os::String& text)
    : HttpTextBody(text, os::String(u"text/xml; charset=\"utf-8\"")) {}

HttpJsonBody::HttpJsonBody(const os::String& text) : HttpTextBody(text, os::String(u"application/json")) {}

namespace {

// Builds the same name=value form as the query, but as text for a body, so no leading separator is
// needed.
os::String formText(const HttpHeaderList& parameters) {
    os::String text;
    for (const auto& [name, value] : parameters.pairs()) {
        if (!text.isEmpty()) text.appendChar(u'&');
        text.append(name);
        text.appendChar(u'=');
        text.append(encodeValue(value));
    }
    return text;
}

}  // namespace

HttpFormBody::HttpFormBody(const HttpHeaderList& parameters)
    : HttpTextBody(formText(parameters), os::String(u"application/x-www-form-urlencoded")) {}

void writeLatin1(os::OutputStream& output, const os::String& text) {
    for (std::uint32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.c_str()[i];
        if (c > 255) throwNonLatin1();
        output.writeByte(static_cast<std::uint8_t>(c));
    }
}

// Returns false for a request that cannot be expressed: an invalid target, a version other than
// 1.0 or 1.1, an unknown method, or a line-ending character in the head. Characters outside
// Latin-1 throw instead.
bool HttpRequest::write(os::OutputStream& output, std::int32_t method) const {
    if (!isValid() || (version_ != kHttp10 && version_ != kHttp11) || (method != kGet && method != kPost))
        return false;
    // The head is made whole before a byte goes out, so that a refused
    // request leaves nothing half-written on a channel that is used again.
    HeadWriter head;
    HttpQueryWriter query(HttpQueryWriter::stateAfter(path()));
    std::unique_ptr<HttpRequestBody> body;
    head.raw(method == kGet ? "GET " : "POST ");
    if (!head.text(path()) || !query.append(head, query_)) return false;
    if (method == kGet) {
        // GET carries the form parameters in the address, behind the query's own, through the same
        // writer so that the separators fit.
        if (!query.append(head, form_)) return false;
    } else if (!form_.isEmpty()) {
        // One body is sent at most: form parameters win over XML, and XML over JSON.
        body = std::make_unique<HttpFormBody>(form_);
    } else if (!xml_.isEmpty()) {
        body = std::make_unique<HttpXmlBody>(xml_);
    } else if (!json_.isEmpty()) {
        body = std::make_unique<HttpJsonBody>(json_);
    }
    head.raw(version_ == kHttp10 ? " HTTP/1.0\r\n" : " HTTP/1.1\r\n");
    os::String host = this->host();
    // The port is named when it differs from the scheme's default, as in "host:8080".
    if (!hasDefaultPort()) host = os::String::format(u"%ls:%u", this->host(), unsigned(port()));
    if (!headerLine(head, os::String(u"Host"), host)) return false;
    for (const auto& [name, value] : headers_.pairs())
        if (!headerLine(head, name, value)) return false;
    // A byte range would count within the compressed form if gzip were accepted, so a request with
    // a Range does not offer it. An Accept-Encoding set by the caller stands alone.
    if (headers_.get(os::String(u"Range")).isEmpty() &&
        headers_.get(os::String(u"Accept-Encoding")).isEmpty())
        head.raw("Accept-Encoding: gzip\r\n");
    if (body) {
        head.raw("Content-Length: ");
        // The size is that of the UTF-8 bytes, not of the characters: a text of one "é" counts 2.
        head.raw(std::to_string(body->size()).c_str());
        head.raw("\r\n");
        if (!headerLine(head, os::String(u"Content-Type"), body->contentType())) return false;
    }
    head.raw("\r\n");
    os::OutputStream::writeAll(output, head.bytes().data(), static_cast<std::uint32_t>(head.bytes().size()));
    if (body) body->write(output);
    return true;
}

// Decides whether the answer leads to another request and fills next and nextMethod if so; on
// false both are left as they were. A 307 answer to a POST is not followed but goes back to the
// caller.
bool redirectOf(const HttpRequest& request, std::int32_t method, const HttpStatusInfo& info,
                HttpRequest& next, std::int32_t& nextMethod) {
    const std::int32_t status = info.status();
    const bool redirects =
        status == 301 || status == 302 || status == 303 || (status == 307 && method == HttpRequest::kGet);
    // A redirect without a target is answered as it stands.
    if (!redirects || !info.hasLocation()) return false;
    const URI location = info.locationFor(request);
    // The exception ends the whole call: the caller gets no response and the text as the error.
    if (request.schemeIndex() == kSchemeHttps && location.schemeIndex() != kSchemeHttps)
        throw HTTPProtocolException(os::tr(u"Redirect from a secure to a plain address refused"));
    nextMethod = method;
    if (status == 303) {
        // A 303 points to a different resource to be fetched, so the new request starts empty:
        // headers, parameters and body of the old one are not carried over, just the body limit.
        next = HttpRequest(location, HttpRequest::kHttp11);
        nextMethod = HttpRequest::kGet;
        next.setBodyLimit(request.bodyLimit());
        return true;
    }
    next = request;
    next.setTarget(location);
    // Scheme, host and port must all agree. A redirect to another port of the same host already
    // counts as a different server, and the credentials below are not passed on to it.
    const bool sameOrigin = sameNoCase(request.host(), location.host()) &&
                            request.port() == location.port() &&
                            request.schemeIndex() == location.schemeIndex();
    if (!sameOrigin) {
        next.headers().remove(os::String(u"Authorization"));
        next.headers().remove(os::String(u"Cookie"));
    }
    return true;
}

// Reads the rest of a body and discards it, so that the channel's next bytes belong to the next
// response. A read of 0 ends the loop even if atEnd does not yet report the end.
void drainBody(HttpResponse& response) {
    std::uint8_t block[kDrainBlock];
    while (!response.atEnd())
        if (response.read(block, kDrainBlock) == 0) break;
}

// Without a factory a plain TCP one is made and owned here. A factory passed in is held by
// pointer, so it must outlive this object, as must the cancel event.
HttpConnection::HttpConnection(ConnectionFactory* factory, os::Event* cancel)
    : factory_(factory), cancel_(cancel) {
    if (!factory_) {
        ownFactory_ = std::make_unique<TCPConnectionFactory>();
        factory_ = ownFactory_.get();
    }
}

HttpConnection::~HttpConnection() {
    // The response reads from the channel's input, so it goes first.
    response_.reset();
    channel_.reset();
}

HttpResponse* HttpConnection::send(const HttpRequest& request) { return call(request, HttpRequest::kGet); }

HttpResponse* HttpConnection::post(const HttpRequest& request) { return call(request, HttpRequest::kPost); }

// The response returned belongs to this object and is destroyed by the next call. On null,
// errorText_ holds the reason, set here for an exception and in perform otherwise.
HttpResponse* HttpConnection::call(const HttpRequest& request, std::int32_t method) {
    try {
        HttpResponse* response = perform(request, method, kMaxRedirects);
        if (response) errorText_ = os::String();
        return response;
    } catch (const os::Exception& e) {
        // Besides freeing a half-read response this keeps the channel from being used again: with
        // no previous response, perform opens a new one.
        response_.reset();
        errorText_ = e.messageText();
        return nullptr;
    }
}

// May return null for https when no secure factory is set; perform reports that as an error
// instead of falling back to a plain connection.
ConnectionFactory* HttpConnection::factoryFor(const URI& target) {
    return target.schemeIndex() == kSchemeHttps ? secureFactory_ : factory_;
}

bool HttpConnection::canReuse(const URI& target) {
    // The flag belongs to the last request written on the channel, so this must be asked before
    // the next request replaces it.
    if (closeAfterResponse_ || !channel_) return false;
    const URI& current = channel_->target();
    if (current.schemeIndex() != target.schemeIndex() || !current.host().equals(target.host()) ||
        current.port() != target.port())
        return false;
    if (!channel_->lease().isOpen() || !channel_->lease().waitWritable(kWritableWaitMs)) return false;
    // Looks, without waiting, whether the server has closed the idle connection in the meantime.
    return !channel_->input().atEnd();
}

HttpResponse* HttpConnection::perform(const HttpRequest& request, std::int32_t method, std::int32_t budget) {
    // Must be read before the reset below. A response left partly unread leaves its remaining
    // bytes on the channel, where they would be taken for the start of the next response.
    const bool previousEnded = response_ && response_->atEnd();
    response_.reset();

    if (!(previousEnded && canReuse(request))) {
        channel_.reset();
        ConnectionFactory* factory = factoryFor(request);
        if (!factory) {
            errorText_ = os::tr(u"No secure connection is available");
            return nullptr;
        }
        // The server alone: a path that is itself a whole URL (an absolute-form
        // target) must not be taken for the authority.
        std::unique_ptr<SocketConnection> connection = factory->createConnection(request.origin().toString());
        if (!connection) {
            errorText_ = os::tr(u"Request is invalid");
            return nullptr;
        }
        SocketLease* lease = connection->open(cancel_);
        if (!lease || !lease->waitWritable(kWritableWaitMs)) {
            // The error text is fetched first, and the lease is released by hand because no
            // channel exists yet to do it.
            errorText_ = connection->errorText();
            if (lease) lease->release();
            return nullptr;
        }
        channel_ = std::make_shared<HttpChannel>(std::move(connection), lease, request);
    }

    if (!request.write(channel_->output(), method)) {
        errorText_ = os::tr(u"Request is invalid");
        return nullptr;
    }
    // The head and body may still sit in the output buffer; without the flush the server could be
    // waiting for a request while the response waits for an answer.
    channel_->output().flush();
    closeAfterResponse_ = request.version() == HttpRequest::kHttp10 ||
                          sameNoCase(request.headers().get(os::String(u"Connection")), os::String(u"close"));

    // The response receives a share of the channel as well as its input, so the stream it reads
    // from stays valid while a body is being read.
    response_ = std::make_unique<HttpResponse>(channel_->input(), channel_, request.bodyLimit());
    const HttpStatusInfo& info = response_->statusInfo();
    HttpRequest next(URI(), HttpRequest::kHttp11);
    std::int32_t nextMethod = method;
    // With the budget used up, a further redirect is returned to the caller as an ordinary
    // response.
    if (budget == 0 || !redirectOf(request, method, info, next, nextMethod)) return response_.get();
    // Reading the old body to its end is what lets the nested call keep the channel. If the next
    // target needs another connection, the rest is left unread and goes away with the old channel.
    if (canReuse(next)) drainBody(*response_);
    // The nested call destroys response_, so info must not be used after this point; next is a
    // local of this call and stays valid throughout.
    return perform(next, nextMethod, budget - 1);
}

}  // namespace net
