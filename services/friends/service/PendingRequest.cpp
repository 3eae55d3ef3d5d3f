/*
 * Keeps the unanswered requests in one vector and ends them by handing a code to a handler. add()
 * appends an entry and take() passes one to its caller unresolved, while sweep() and cancelAll()
 * remove entries and resolve them themselves. The lock guards the vector alone; the clock and the
 * default handler are set at construction and read without it.
 */
#include "services/friends/service/PendingRequest.h"

#include <utility>

namespace services {

PendingRequestTable::PendingRequestTable(PendingRequestHandler* defaultHandler, UtcClock clock)
    : defaultHandler_(defaultHandler), clock_(std::move(clock)) {}

PendingRequestTable::~PendingRequestTable() = default;

os::DateTime PendingRequestTable::now() const { return clock_ ? clock_() : os::DateTime(true); }

void PendingRequestTable::add(std::int32_t kind, std::uint32_t requestId, std::uint32_t timeoutSeconds,
                              PendingRequestHandler* handler) {
    const os::DateTime deadline = now().addSeconds(static_cast<std::int32_t>(timeoutSeconds));
    PendingRequestRef entry(new PendingRequest(kind, requestId, deadline, handler));
    os::MutexLock held(lock_);
    entries_.push_back(std::move(entry));
}

void PendingRequestTable::addPending(std::uint32_t requestId, const PendingTerms& terms) {
    add(terms.kind, requestId, terms.timeoutSeconds, terms.handler);
}

PendingRequestRef PendingRequestTable::take(std::uint32_t requestId, std::int32_t kind) {
    os::MutexLock held(lock_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if ((*it)->requestId() != requestId) continue;
        if (kind != kAnyKind && (*it)->kind() != kind) continue;
        // Moved out before the erase, so the table's count passes to the caller and the erase
        // destroys an empty reference.
        PendingRequestRef found = std::move(*it);
        entries_.erase(it);
        return found;
    }
    return {};
}

void PendingRequestTable::cancelAll() {
    os::MutexLock held(lock_);
    // Taken out first: a handler may add a request while it runs.
    std::vector<PendingRequestRef> dropped;
    dropped.swap(entries_);
    for (PendingRequestRef& entry : dropped) resolve(*entry, kSessionReset);
}

std::uint32_t PendingRequestTable::sweep() {
    const os::DateTime current = now();
    std::vector<PendingRequestRef> expired;
    {
        os::MutexLock held(lock_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            const os::DateTime& deadline = (*it)->deadline();
            // A deadline equal to the current time has not passed: an entry due at 1700000180
            // stays at exactly that time and goes in a later sweep. An entry with an invalid
            // deadline does not expire.
            if (deadline.isValid() && os::DateTime::compare(deadline, current) < 0) {
                expired.push_back(std::move(*it));
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (PendingRequestRef& entry : expired) resolve(*entry, kTimedOut);
    return static_cast<std::uint32_t>(expired.size());
}

void PendingRequestTable::resolve(PendingRequest& request, std::int32_t code) {
    PendingRequestHandler* own = request.handler();
    // A handler that returns false leaves the code to the default handler, whose own result is
    // ignored.
    if (own != nullptr && own->onResult(request, code)) return;
    if (defaultHandler_ != nullptr) defaultHandler_->onResult(request, code);
}

std::uint32_t PendingRequestTable::size() {
    os::MutexLock held(lock_);
    return static_cast<std::uint32_t>(entries_.size());
}

}  // namespace services
