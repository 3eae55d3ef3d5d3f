// One-shot HTTP requests of the online services: a request runs on a worker
// of its own and tells its owner on the application thread, by a posted
// application message whose parameter is the result code, that it has
// ended.  The owner then reads the error text or the body and deletes the
// request; deleting it earlier cancels the run and waits for its end.
//
// Plain targets go through the request's connection factory, https targets
// through a TLS connection that asks the same permission and counts into
// the same counters.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/text/String.h"
#include "base/threads/Thread.h"

namespace os {
class Event;
}

namespace net {

class ConnectionFactory;
class HttpRequest;
class HttpResponse;
class URI;
class WebServiceRequest;

// The worker a started request runs on.  Its destructor stops the run
// (through the stop event, which also ends every wait on the connection)
// and waits for it to end.
class WebServiceRequestThread final : public os::Thread {
public:
    WebServiceRequestThread(WebServiceRequest& request, std::int32_t messageId, os::Event* stopEvent);
    ~WebServiceRequestThread() override;

protected:
    void run() override;

private:
    WebServiceRequest& request_;
    std::int32_t messageId_;
};

class WebServiceRequest {
public:
    // The results of execute.
    static constexpr std::int32_t kSucceeded = 0;
    static constexpr std::int32_t kNotPrepared = 1;
    static constexpr std::int32_t kNoResponse = 2;
    static constexpr std::int32_t kResponseRefused = 3;
    static constexpr std::int32_t kPost = 1;
    // The worker's priority, on the threads' scale from -1 to 1.
    static constexpr float kWorkerPriority = 0.5f;

    // base: a URL whose scheme, host and port name the server; port
    // replaces its port (0 keeps it); path replaces its path and may be a
    // whole URL, which then is the request target.  stopEvent (may be null)
    // stays the owner's and is shared with the worker.  method kPost posts,
    // anything else gets.
    WebServiceRequest(const os::String& base, std::uint16_t port, const os::String& path,
                      os::Event* stopEvent, std::int32_t method);
    // Stops and deletes a running worker first.
    virtual ~WebServiceRequest();
    WebServiceRequest(const WebServiceRequest&) = delete;
    WebServiceRequest& operator=(const WebServiceRequest&) = delete;

    // The synchronous run, on any worker thread: builds the request, lets
    // prepareRequest fill it, sends it and hands the response to
    // handleResponse.  kNoResponse carries the connection's error text.
    virtual std::int32_t execute(os::Event* cancel);
    // Fills headers, parameters or texts; false refuses the request.
    virtual bool prepareRequest(HttpRequest& request) = 0;
    // The text sent as "User-Agent".
    virtual os::String userAgent() = 0;
    // The default: a status other than 200 is refused with the response's
    // error text; otherwise the body is read into responseBody.  A read
    // that fails refuses with the failure's message.
    virtual bool handleResponse(HttpResponse& response);
    // Where plain connections come from.
    virtual ConnectionFactory& connectionFactory() = 0;

    // Runs execute on a new worker, after stopping and deleting the one
    // before; once it has ended the worker posts messageId with the result
    // code to the application (when there is one).  Returns once the worker
    // runs; false when it could not be started.
    bool start(std::int32_t messageId);
    // Stops and deletes the worker; nothing when there is none.
    void stopWorker();

    const os::String& errorText() const { return errorText_; }
    const std::vector<std::uint8_t>& responseBody() const { return body_; }
    std::int32_t method() const { return method_; }
    // The target execute sends to: the base with the path and port given.
    // Throws os::InvalidURIException for a base that is no http or https URL.
    URI target() const;

protected:
    void setErrorText(const os::String& text) { errorText_ = text; }
    std::vector<std::uint8_t>& body() { return body_; }

private:
    friend class WebServiceRequestThread;

    std::int32_t sendOver(const URI& target, os::Event* cancel);

    os::String errorText_;
    os::String base_;
    std::uint16_t port_;
    os::String path_;
    std::int32_t method_;
    std::vector<std::uint8_t> body_;
    std::unique_ptr<WebServiceRequestThread> worker_;
    os::Event* stopEvent_;
};

// A service request that names itself with the program's user agent.
class UserAgentServiceRequest : public WebServiceRequest {
public:
    using WebServiceRequest::WebServiceRequest;
    os::String userAgent() override;
};

// The ordered parameters of a signed request, the text made of them and
// the creator's data they belong to.
struct RequestParameterList {
    explicit RequestParameterList(const void* data) : data(data) {}

    std::vector<std::pair<os::String, os::String>> parameters;
    os::String text;
    const void* data;
};

}  // namespace net
