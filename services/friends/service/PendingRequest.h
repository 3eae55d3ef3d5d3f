// Requests of the friends session that wait for the server's answer.  Every
// request that carries a request id enters the table with a kind (unique
// across the service: 0 is the login, the managers use 1 to 34), a deadline
// and an optional handler of its own; the server's result, the time-out
// sweep (255) or a session reset (254) resolves it.  Resolving runs the
// entry's own handler first, then the table's default handler when the
// entry has none or its own handler did not take the code.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/threads/Mutex.h"
#include "services/friends/protocol/PendingRequestSink.h"

namespace services {

class PendingRequest;

class PendingRequestHandler {
public:
    virtual ~PendingRequestHandler() = default;
    // True when the handler took the code.  Runs on the thread that
    // resolves the request: the talk thread for results, the application
    // thread for time-outs and resets.
    virtual bool onResult(PendingRequest& request, std::int32_t code) = 0;
};

// One waiting request, counted so that a handler may keep it after it left
// the table.  The count starts at 1; the last release deletes it.
class PendingRequest {
public:
    PendingRequest(std::int32_t kind, std::uint32_t requestId, const os::DateTime& deadline,
                   PendingRequestHandler* handler)
        : kind_(kind), requestId_(requestId), deadline_(deadline), handler_(handler) {}
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;

    void retain() { count_.fetch_add(1, std::memory_order_relaxed); }
    void release() {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    std::int32_t kind() const { return kind_; }
    std::uint32_t requestId() const { return requestId_; }
    // UTC.
    const os::DateTime& deadline() const { return deadline_; }
    // Null when the default handler alone decides.
    PendingRequestHandler* handler() const { return handler_; }

private:
    ~PendingRequest() = default;

    std::atomic<std::int32_t> count_{1};
    std::int32_t kind_;
    std::uint32_t requestId_;
    os::DateTime deadline_;
    PendingRequestHandler* handler_;
};

// Holds one count of a request; empty when there is none.
class PendingRequestRef {
public:
    PendingRequestRef() = default;
    // Takes over a count the caller holds.
    explicit PendingRequestRef(PendingRequest* adopted) : request_(adopted) {}
    PendingRequestRef(const PendingRequestRef& other) : request_(other.request_) {
        if (request_ != nullptr) request_->retain();
    }
    PendingRequestRef(PendingRequestRef&& other) noexcept : request_(other.request_) {
        other.request_ = nullptr;
    }
    PendingRequestRef& operator=(PendingRequestRef other) noexcept {
        std::swap(request_, other.request_);
        return *this;
    }
    ~PendingRequestRef() {
        if (request_ != nullptr) request_->release();
    }

    PendingRequest* get() const { return request_; }
    PendingRequest* operator->() const { return request_; }
    PendingRequest& operator*() const { return *request_; }
    explicit operator bool() const { return request_ != nullptr; }

private:
    PendingRequest* request_ = nullptr;
};

class PendingRequestTable final : public PendingRequestSink {
public:
    // The kind take() matches every kind with.
    static constexpr std::int32_t kAnyKind = 35;
    // Codes of resolutions that came from no server.
    static constexpr std::int32_t kSessionReset = 254;
    static constexpr std::int32_t kTimedOut = 255;

    using UtcClock = std::function<os::DateTime()>;

    // defaultHandler (not owned, may be null) decides what no own handler
    // takes; clock gives the current UTC time (empty: the system's).
    explicit PendingRequestTable(PendingRequestHandler* defaultHandler, UtcClock clock = {});
    // Entries still waiting are dropped unresolved.
    ~PendingRequestTable() override;
    PendingRequestTable(const PendingRequestTable&) = delete;
    PendingRequestTable& operator=(const PendingRequestTable&) = delete;

    // Appends an entry due timeoutSeconds from now.  Any thread.
    void add(std::int32_t kind, std::uint32_t requestId, std::uint32_t timeoutSeconds,
             PendingRequestHandler* handler);
    // The sender's registration, made before the request's packet is queued.
    void addPending(std::uint32_t requestId, const PendingTerms& terms) override;
    // Removes the first entry, in the order of adding, with the request id
    // and the kind (kAnyKind: any); empty when none matches.
    PendingRequestRef take(std::uint32_t requestId, std::int32_t kind);
    // Resolves every entry with kSessionReset while the table's lock is
    // held, and empties the table.
    void cancelAll();
    // Takes out every entry whose deadline has passed and, after the lock
    // is released, resolves each with kTimedOut.  Returns how many.
    std::uint32_t sweep();
    // The entry's own handler, then the default one unless the own one took
    // the code.
    void resolve(PendingRequest& request, std::int32_t code);

    std::uint32_t size();
    os::DateTime now() const;

private:
    PendingRequestHandler* defaultHandler_;
    UtcClock clock_;
    os::Mutex lock_;
    std::vector<PendingRequestRef> entries_;
};

}  // namespace services
