/*
 * Turns a base, port and path into one HTTP exchange and reduces the outcome to a result code and
 * an error text. start puts execute on a worker; execute works out the target, and sendOver
 * prepares the request, picks a plain or a TLS connection by scheme and passes any response to
 * handleResponse. The worker writes the error text and the body without a lock, so the owner reads
 * them only after the run has ended.
 */
#include "net/requests/WebServiceRequest.h"

#include "app/servertalk/ClientIdentity.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Exception.h"
#include "net/http/HttpConnection.h"
#include "net/http/HttpResponse.h"
#include "net/http/HttpsConnection.h"
#include "net/http/PermissionResult.h"
#include "net/socket/CountingSocketStream.h"
#include "net/tls/TlsConnectionFactory.h"
#include "net/uri/Uri.h"

namespace net {

namespace {

constexpr std::uint32_t kBodyBlock = 4096;

}  // namespace

WebServiceRequestThread::WebServiceRequestThread(WebServiceRequest& request, std::int32_t messageId,
                                                 os::Event* stopEvent)
    : os::Thread(stopEvent), request_(request), messageId_(messageId) {}

// The run reads the request, which outlives this worker.
WebServiceRequestThread::~WebServiceRequestThread() { stop(); }

// A cancelled run posts its result too, so a message can arrive for a request that its owner has
// already deleted.
void WebServiceRequestThread::run() {
    const std::int32_t result = request_.execute(&stopEvent());
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        application->postMessage(messageId_, result);
}

WebServiceRequest::WebServiceRequest(const os::String& base, std::uint16_t port, const os::String& path,
                                     os::Event* stopEvent, std::int32_t method)
    : base_(base), port_(port), path_(path), method_(method), stopEvent_(stopEvent) {}

// The worker calls virtual methods of the request, and by now the derived part is gone. A derived
// class therefore calls stopWorker in its own destructor.
WebServiceRequest::~WebServiceRequest() { stopWorker(); }

void WebServiceRequest::stopWorker() { worker_.reset(); }

bool WebServiceRequest::start(std::int32_t messageId) {
    // Two runs must not overlap, since both would write the same error text and body.
    stopWorker();
    worker_ = std::make_unique<WebServiceRequestThread>(*this, messageId, stopEvent_);
    return worker_->startAndWait(kWorkerPriority);
}

URI WebServiceRequest::target() const {
    URI target = URI::fromBaseAndPath(base_, path_);
    if (port_ != 0) target.setPort(port_);
    return target;
}

std::int32_t WebServiceRequest::execute(os::Event* cancel) {
    errorText_ = os::String();
    URI where;
    try {
        where = target();
    } catch (const os::Exception& e) {
        // A base that names no server is a request that cannot go out.
        errorText_ = e.messageText();
        return kNoResponse;
    }
    return sendOver(where, cancel);
}

std::int32_t WebServiceRequest::sendOver(const URI& target, os::Event* cancel) {
    HttpRequest request(target, HttpRequest::kHttp11);
    if (!prepareRequest(request)) return kNotPrepared;
    // Set after prepareRequest, so this user agent replaces one that prepareRequest set through
    // setUserAgent.
    request.setUserAgent(userAgent());

    // The connection and its response end with this call: the response is
    // only ever read inside handleResponse.
    auto finish = [&](HttpResponse* response, const os::String& error) {
        if (!response) {
            errorText_ = error;
            return kNoResponse;
        }
        return handleResponse(*response) ? kSucceeded : kResponseRefused;
    };
    if (target.schemeIndex() == kSchemeHttps) {
        // The order of these three matters: the connection uses the factory and the factory the
        // permission, so they must be destroyed in reverse.
        ServicesPermission permission;
        TLSConnectionFactory factory(&permission, countersOrApplications(nullptr));
        HttpsConnection connection(factory, cancel);
        HttpResponse* response = method_ == kPost ? connection.post(request) : connection.send(request);
        return finish(response, connection.errorText());
    }
    HttpConnection connection(&connectionFactory(), cancel);
    HttpResponse* response = method_ == kPost ? connection.post(request) : connection.send(request);
    return finish(response, connection.errorText());
}

bool WebServiceRequest::handleResponse(HttpResponse& response) {
    if (response.status() != 200) {
        errorText_ = HttpResponse::getErrorText(response);
        return false;
    }
    try {
        std::uint8_t block[kBodyBlock];
        while (!response.atEnd()) {
            const std::uint32_t count = response.read(block, sizeof block);
            // A read of 0 bytes ends the body as well, so the loop cannot spin. Bytes appended
            // before a read fails stay in body_.
            if (count == 0) break;
            body_.insert(body_.end(), block, block + count);
        }
        return true;
    } catch (const os::IOException& e) {
        errorText_ = e.messageText();
        return false;
    }
}

os::String UserAgentServiceRequest::userAgent() { return app::userAgent(); }

}  // namespace net
