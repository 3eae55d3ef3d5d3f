// A host-name lookup for tests: fixed answers per host, a count of the
// lookups of each host, and a hold that keeps the resolver's worker inside
// a lookup until the test lets it go.  A fake clock in seconds goes with it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/socket/DnsResolver.h"

namespace net::testing {

class FakeLookup {
public:
    void answer(const std::string& host, std::vector<IPv4Address> addresses);
    // The next lookups of host wait until release.
    void hold(const std::string& host);
    void release();
    // True once a lookup of host is held inside (bounded wait of 5 s).
    bool waitUntilHeld(const std::string& host);

    std::uint32_t calls(const std::string& host) const;
    std::vector<std::thread::id> threads() const;

    // Bound to this object, which must outlive the resolver.
    DnsResolver::Lookup function();
    DnsResolver::Clock clock();

    std::atomic<std::uint32_t> now{1'000'000};

private:
    std::vector<IPv4Address> lookup(const std::string& host);

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::map<std::string, std::vector<IPv4Address>> answers_;
    std::map<std::string, std::uint32_t> calls_;
    std::vector<std::thread::id> threads_;
    std::string held_;
    bool holding_ = false;
    bool inside_ = false;
};

// Stops the resolver and waits (at most 5 s) until its worker has ended, so
// that it no longer calls a lookup the test is about to destroy.  True when
// it ended.
bool stopAndWait(DnsResolver& resolver);

// A started resolver over the lookup in the process's place for its
// lifetime; the one before comes back at the end.  The process's network
// services are dropped at both ends: a list made meanwhile (by the first
// permission check of a connection) holds this resolver, and one made
// before would hold the other.
class ScopedResolver {
public:
    explicit ScopedResolver(FakeLookup& lookup);
    ~ScopedResolver();
    ScopedResolver(const ScopedResolver&) = delete;
    ScopedResolver& operator=(const ScopedResolver&) = delete;

    DnsResolver& resolver() { return *resolver_; }

private:
    std::shared_ptr<DnsResolver> resolver_;
    std::shared_ptr<DnsResolver> previous_;
};

}  // namespace net::testing
