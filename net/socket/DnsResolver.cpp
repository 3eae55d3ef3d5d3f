/*
 * Turns host names into addresses on a worker thread and hands the results to listeners. request
 * answers from the cache or the stopped state when it can; otherwise it appends to requests_ and
 * sets work_, which wakes run. run copies the oldest host, looks it up without the lock, then
 * takes lock_ to store the result and answer the matching requests. lock_ guards the queue, the
 * cache and running_, while the process-wide slot has a lock of its own.
 */
#include "net/socket/DnsResolver.h"

#include <chrono>
#include <mutex>
#include <system_error>
#include <utility>

#include "base/text/Encoding.h"

namespace net {

namespace {

std::mutex& instanceLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<DnsResolver>& instanceSlot() {
    static std::shared_ptr<DnsResolver> slot;
    return slot;
}

std::uint32_t systemSeconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

}  // namespace

// An empty function object selects the system's lookup or clock. stopped_ begins set, so requests
// made before start are answered without waiting.
DnsResolver::DnsResolver(Lookup lookup, Clock clock)
    : lookup_(lookup ? std::move(lookup) : Lookup(platform::resolveIPv4)),
      clock_(clock ? std::move(clock) : Clock(systemSeconds)),
      work_(true, false),
      stopped_(true, true) {}

DnsResolver::~DnsResolver() {
    stop();
    // The worker's own reference can be the last one, and then this destructor runs on the worker.
    // A thread cannot join itself, so it is detached instead.
    if (worker_.joinable()) {
        if (worker_.get_id() == std::this_thread::get_id())
            worker_.detach();
        else
            worker_.join();
    }
    clearCache();
}

std::shared_ptr<DnsResolver> DnsResolver::instance() {
    std::lock_guard<std::mutex> guard(instanceLock());
    std::shared_ptr<DnsResolver>& slot = instanceSlot();
    if (!slot) slot = std::make_shared<DnsResolver>();
    return slot;
}

std::shared_ptr<DnsResolver> DnsResolver::current() {
    std::lock_guard<std::mutex> guard(instanceLock());
    return instanceSlot();
}

// The wait on lock_ happens without the instance lock, so other callers of instance are not held
// up. The slot is cleared only if it still holds the same resolver, as it may have been replaced
// meanwhile. The local reference goes after the guard, so a destructor run from here joins the
// worker outside the instance lock.
void DnsResolver::releaseInstance() {
    std::shared_ptr<DnsResolver> resolver = current();
    if (resolver) {
        // Waits for an operation that runs on it.
        resolver->lock_.lock();
        resolver->lock_.unlock();
    }
    std::lock_guard<std::mutex> guard(instanceLock());
    if (instanceSlot() == resolver) instanceSlot().reset();
}

std::shared_ptr<DnsResolver> DnsResolver::replaceInstance(std::shared_ptr<DnsResolver> resolver) {
    std::lock_guard<std::mutex> guard(instanceLock());
    std::swap(instanceSlot(), resolver);
    return resolver;
}

DnsResolver::RequestId DnsResolver::request(const os::String& host, Listener& listener) {
    os::MutexLock guard(lock_);
    // The check and the queueing share one hold of lock_, so a request either sees the stop or is
    // in the list that stop empties.
    if (stopped_.isSet()) {
        listener.onResolved(nullptr, 0);
        return 0;
    }
    if (const CacheEntry* entry = freshEntry(host)) {
        listener.onResolved(entry->addresses.data(), static_cast<std::uint32_t>(entry->addresses.size()));
        return 0;
    }
    const RequestId id = nextId_++;
    requests_.push_back(Request{id, host, &listener});
    work_.set();
    return id;
}

// Listeners are called with lock_ held, so once this returns the cancelled listener will not be
// called and may be destroyed.
void DnsResolver::cancel(RequestId id) {
    if (id == 0) return;
    os::MutexLock guard(lock_);
    for (auto it = requests_.begin(); it != requests_.end(); ++it) {
        if (it->id == id) {
            requests_.erase(it);
            break;
        }
    }
    if (requests_.empty()) work_.reset();
}

// Does not wait for the worker. A lookup in progress runs to its end and finds its requests gone,
// but a successful result is still cached.
void DnsResolver::stop() {
    os::MutexLock guard(lock_);
    stopped_.set();
    std::list<Request> pending;
    pending.swap(requests_);
    work_.reset();
    for (const Request& request : pending) request.listener->onResolved(nullptr, 0);
}

bool DnsResolver::start() {
    os::MutexLock guard(lock_);
    if (running_) {
        // A worker that has not yet seen the stop keeps going; one that has
        // looks again under this lock before it ends.
        stopped_.reset();
        return true;
    }
    // Assigning to a joinable std::thread would end the program. Joining under lock_ cannot
    // deadlock, because a worker that has cleared running_ does not take the lock again.
    if (worker_.joinable()) worker_.join();  // ended: it only returns now
    try {
        // The shared reference is null when no shared_ptr owns the resolver, so the plain pointer
        // is passed as well.
        worker_ = std::thread(threadProc, weak_from_this().lock(), this);
    } catch (const std::system_error&) {
        return false;
    }
    // The new worker may already have seen stopped_ set, but it must take lock_ to end. By then
    // both values are in place and it goes on.
    running_ = true;
    stopped_.reset();
    return true;
}

bool DnsResolver::isRunning() const {
    os::MutexLock guard(lock_);
    return running_;
}

bool DnsResolver::isStopped() { return stopped_.isSet(); }

std::uint32_t DnsResolver::pendingCount() const {
    os::MutexLock guard(lock_);
    return static_cast<std::uint32_t>(requests_.size());
}

std::uint32_t DnsResolver::cachedCount() const {
    os::MutexLock guard(lock_);
    return cache_.count();
}

void DnsResolver::threadProc(std::shared_ptr<DnsResolver> self, DnsResolver* resolver) {
    // self keeps a shared resolver alive while the worker runs.
    resolver->run();
    self.reset();
}

void DnsResolver::run() {
    for (;;) {
        if (stopped_.isSet()) {
            os::MutexLock guard(lock_);
            // start may have come in between: then the worker goes on.
            if (stopped_.isSet()) {
                running_ = false;
                return;
            }
            continue;
        }
        // The wait is bounded so that stopped_ is looked at again even when no work comes.
        if (!work_.wait(static_cast<std::int32_t>(kPollMs))) continue;
        os::String host;
        {
            os::MutexLock guard(lock_);
            if (requests_.empty()) {
                work_.reset();
                continue;
            }
            // Copied, because the request may be cancelled while the lookup runs.
            host = requests_.front().host;
        }
        std::vector<IPv4Address> found;
        const std::string name = os::toUtf8String(host);
        // Runs without lock_, so request, cancel and stop do not wait for a slow lookup. An empty
        // or overlong name leaves found empty and is answered as a failure.
        if (!name.empty() && name.size() <= kLongestHost) found = lookup_(name);

        os::MutexLock guard(lock_);
        if (!found.empty()) store(host, found);
        const IPv4Address* addresses = found.empty() ? nullptr : found.data();
        const auto count = static_cast<std::uint32_t>(found.size());
        // Matches the list as it is now, so requests that joined during the lookup are answered
        // too.
        for (auto it = requests_.begin(); it != requests_.end();) {
            if (it->host.equals(host)) {
                it->listener->onResolved(addresses, count);
                it = requests_.erase(it);
            } else {
                ++it;
            }
        }
        if (requests_.empty()) work_.reset();
    }
}

// Call with lock_ held, and use the result only while holding it. An answer stored at second 1000
// is good through 1060 and dropped at 1061; the sum is made in 64 bits so that it cannot wrap.
const DnsResolver::CacheEntry* DnsResolver::freshEntry(const os::String& host) {
    os::StringPointerMap::Node* node = cache_.find(host);
    if (!node) return nullptr;
    auto* entry = static_cast<CacheEntry*>(node->value);
    if (std::uint64_t{clock_()} <= std::uint64_t{entry->resolvedAt} + kCacheSeconds) return entry;
    delete entry;
    cache_.remove(host);
    return nullptr;
}

// The clock is read after the lookup, so a slow one does not shorten the entry's life.
void DnsResolver::store(const os::String& host, std::vector<IPv4Address> addresses) {
    auto entry = std::make_unique<CacheEntry>(CacheEntry{std::move(addresses), clock_()});
    os::StringPointerMap::Node* node = cache_.findOrInsert(host, nullptr);
    delete static_cast<CacheEntry*>(node->value);
    node->value = entry.release();
}

void DnsResolver::clearCache() {
    for (os::StringPointerMap::Node* n = cache_.first(); n; n = os::StringPointerMap::successor(n))
        delete static_cast<CacheEntry*>(n->value);
    cache_ = os::StringPointerMap();
}

}  // namespace net
