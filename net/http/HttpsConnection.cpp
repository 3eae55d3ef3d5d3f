/*
 * Sends requests over one kept TLS connection and turns failures into a null result with an error
 * text. Both public methods go through call, which catches what perform throws; perform reuses or
 * opens the connection, writes the request, reads the answer's head and calls itself for a
 * redirect. The response belongs to this object and is destroyed by the next request.
 */
#include "net/http/HttpsConnection.h"

#include "base/system/Exception.h"
#include "base/text/Translate.h"

namespace net {

namespace {

// Compares the whole value, ignoring ASCII case: "Close" matches, a value with a blank around it
// does not.
bool isClose(const os::String& value) {
    if (value.length() != 5) return false;
    const char16_t* word = u"close";
    for (std::uint32_t i = 0; i < 5; ++i) {
        char16_t c = value.c_str()[i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        if (c != word[i]) return false;
    }
    return true;
}

}  // namespace

HttpsConnection::HttpsConnection(SecureConnectionFactory& factory, os::Event* cancel)
    : factory_(factory), cancel_(cancel) {}

HttpsConnection::~HttpsConnection() {
    // The body reads the connection's input.
    response_.reset();
    connection_.reset();
}

HttpResponse* HttpsConnection::send(const HttpRequest& request) { return call(request, HttpRequest::kGet); }

HttpResponse* HttpsConnection::post(const HttpRequest& request) { return call(request, HttpRequest::kPost); }

HttpResponse* HttpsConnection::call(const HttpRequest& request, std::int32_t method) {
    try {
        HttpResponse* response = perform(request, method, HttpConnection::kMaxRedirects);
        // On null, perform has already set the reason, which must be kept.
        if (response) errorText_ = os::String();
        return response;
    } catch (const os::Exception& e) {
        // Without a response the next request cannot reuse the connection.
        response_.reset();
        errorText_ = e.messageText();
        return nullptr;
    }
}

bool HttpsConnection::canReuse(const URI& target) {
    if (closeAfterResponse_ || !connection_) return false;
    if (!connection_->host().equals(target.host()) || connection_->port() != target.port()) return false;
    try {
        return connection_->isAlive() && !connection_->input().atEnd();
    } catch (const os::IOException&) {
        return false;
    }
}

HttpResponse* HttpsConnection::perform(const HttpRequest& request, std::int32_t method, std::int32_t budget) {
    // Asked before the reset: unread body bytes would be taken for the next answer.
    const bool previousEnded = response_ && response_->atEnd();
    response_.reset();
    // Everything this connection sends is encrypted.
    if (request.schemeIndex() != kSchemeHttps) {
        errorText_ = os::tr(u"Request is invalid");
        return nullptr;
    }
    if (!(previousEnded && canReuse(request))) {
        connection_ = factory_.createConnection(request);
        if (!connection_) {
            errorText_ = os::tr(u"Request is invalid");
            return nullptr;
        }
        if (!connection_->open(cancel_)) {
            errorText_ = connection_->errorText();
            return nullptr;
        }
    }
    if (!request.write(connection_->output(), method)) {
        errorText_ = os::tr(u"Request is invalid");
        return nullptr;
    }
    connection_->output().flush();
    closeAfterResponse_ = request.version() == HttpRequest::kHttp10 ||
                          isClose(request.headers().get(os::String(u"Connection")));

    response_ = std::make_unique<HttpResponse>(connection_->input(), nullptr, request.bodyLimit());
    HttpRequest next(URI(), HttpRequest::kHttp11);
    std::int32_t nextMethod = method;
    // With the budget used up, the redirect answer itself is returned.
    if (budget == 0 || !redirectOf(request, method, response_->statusInfo(), next, nextMethod))
        return response_.get();
    // Reading to the end lets the nested call find the body finished and keep the connection.
    if (canReuse(next)) drainBody(*response_);
    return perform(next, nextMethod, budget - 1);
}

}  // namespace net
