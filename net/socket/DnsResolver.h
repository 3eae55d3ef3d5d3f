// The process's one host-name resolver: a worker thread looks names up one
// host at a time, oldest request first, and one lookup answers every request
// waiting for that host.  Successful answers are kept for 60 seconds; a
// failure is asked again by the next request.  While the resolver is stopped
// (before start and after stop) every request is answered at once with no
// addresses, so connections fail fast instead of waiting.
//
// Listeners are called with the resolver's lock held, on the worker or on
// the requesting thread before request returns; they must not call back into
// the resolver.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/collections/StringMap.h"
#include "base/text/String.h"
#include "base/threads/Event.h"
#include "base/threads/Mutex.h"
#include "platform/HostAddresses.h"

namespace net {

using IPv4Address = platform::IPv4Address;

class DnsResolver : public std::enable_shared_from_this<DnsResolver> {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // count addresses in the resolver's order; none and 0 when the name
        // did not resolve or the resolver is stopped.
        virtual void onResolved(const IPv4Address* addresses, std::uint32_t count) = 0;
    };

    // The host as the caller gave it (UTF-8) to its addresses; empty when it
    // does not resolve.  May block for as long as the system takes.
    using Lookup = std::function<std::vector<IPv4Address>(const std::string& host)>;
    // Seconds since 1970-01-01 UTC.
    using Clock = std::function<std::uint32_t()>;

    // Names longer than this are never looked up: no resolver answers them.
    static constexpr std::size_t kLongestHost = 260;
    // How long an answer is good for, in seconds.
    static constexpr std::uint32_t kCacheSeconds = 60;
    // How often the worker looks at its events.
    static constexpr std::uint32_t kPollMs = 100;

    // Identifies a pending request; 0 is none (answered already).
    using RequestId = std::uint64_t;

    // Stopped until start.  Null functions are the system's lookup and clock.
    explicit DnsResolver(Lookup lookup = nullptr, Clock clock = nullptr);
    // Stops the worker and waits for it, unless the worker itself drops the
    // last reference.
    ~DnsResolver();
    DnsResolver(const DnsResolver&) = delete;
    DnsResolver& operator=(const DnsResolver&) = delete;

    // The process's resolver, made on first use over the system's lookup.
    static std::shared_ptr<DnsResolver> instance();
    // The process's resolver, or null while there is none.
    static std::shared_ptr<DnsResolver> current();
    // Drops the process's reference once no operation runs on it.
    static void releaseInstance();
    // Puts another resolver (tests: one over a fake lookup) in the process's
    // place; null leaves none.  Returns the one it replaces.
    static std::shared_ptr<DnsResolver> replaceInstance(std::shared_ptr<DnsResolver> resolver);

    // Answers at once (and returns 0) when stopped or when a fresh answer is
    // cached; otherwise queues the request and returns its id.
    RequestId request(const os::String& host, Listener& listener);
    // Removes a pending request without calling its listener; nothing when
    // it was answered already.
    void cancel(RequestId id);
    // Answers every pending request with no addresses; the worker ends
    // within kPollMs.
    void stop();
    // Starts the worker unless it runs; false when no thread can be made.
    bool start();

    // A worker runs (it may be ending after stop).
    bool isRunning() const;
    bool isStopped();
    // Requests waiting for the worker.
    std::uint32_t pendingCount() const;
    // Hosts with an answer kept, fresh or not.
    std::uint32_t cachedCount() const;

private:
    struct Request {
        RequestId id;
        os::String host;
        Listener* listener;
    };
    struct CacheEntry {
        std::vector<IPv4Address> addresses;
        std::uint32_t resolvedAt;
    };

    void run();
    static void threadProc(std::shared_ptr<DnsResolver> self, DnsResolver* resolver);
    // The fresh entry for the host, or null; a stale one is dropped.
    const CacheEntry* freshEntry(const os::String& host);
    void store(const os::String& host, std::vector<IPv4Address> addresses);
    void clearCache();

    Lookup lookup_;
    Clock clock_;
    std::list<Request> requests_;
    RequestId nextId_ = 1;
    mutable os::Mutex lock_;
    os::Event work_;
    os::Event stopped_;
    std::thread worker_;
    bool running_ = false;
    // Values are CacheEntry blocks owned here.
    os::StringPointerMap cache_;
};

}  // namespace net
