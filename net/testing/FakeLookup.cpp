/*
 * Answers host lookups from a map and can park the calling thread inside one, with one mutex and
 * one condition variable shared between that thread and the test. A test sets answers, hands
 * function() and clock() to a resolver, and may then call hold, waitUntilHeld and release, in that
 * order. ScopedResolver does this wiring and swaps its resolver in for the process's one.
 */
#include "net/testing/FakeLookup.h"

#include <chrono>
#include <utility>

#include "net/socket/NetworkServices.h"

namespace net::testing {

void FakeLookup::answer(const std::string& host, std::vector<IPv4Address> addresses) {
    std::lock_guard<std::mutex> guard(lock_);
    answers_[host] = std::move(addresses);
}

void FakeLookup::hold(const std::string& host) {
    std::lock_guard<std::mutex> guard(lock_);
    held_ = host;
    holding_ = true;
}

void FakeLookup::release() {
    std::lock_guard<std::mutex> guard(lock_);
    holding_ = false;
    changed_.notify_all();
}

bool FakeLookup::waitUntilHeld(const std::string& host) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(5), [&] { return inside_ && held_ == host; });
}

std::uint32_t FakeLookup::calls(const std::string& host) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = calls_.find(host);
    return it == calls_.end() ? 0 : it->second;
}

std::vector<std::thread::id> FakeLookup::threads() const {
    std::lock_guard<std::mutex> guard(lock_);
    return threads_;
}

DnsResolver::Lookup FakeLookup::function() {
    return [this](const std::string& host) { return lookup(host); };
}

DnsResolver::Clock FakeLookup::clock() {
    // now is read at each call, so a test moves the resolver's time by storing to it.
    return [this] { return now.load(); };
}

std::vector<IPv4Address> FakeLookup::lookup(const std::string& host) {
    std::unique_lock<std::mutex> guard(lock_);
    // Counted before the hold, so calls already includes a lookup that is still waiting.
    ++calls_[host];
    threads_.push_back(std::this_thread::get_id());
    if (holding_ && host == held_) {
        inside_ = true;
        changed_.notify_all();
        // The wait gives up lock_, so the test can still call answer meanwhile; answers_ is
        // searched only afterwards and yields what was set during the hold.
        changed_.wait(guard, [&] { return !holding_; });
        inside_ = false;
    }
    const auto it = answers_.find(host);
    return it == answers_.end() ? std::vector<IPv4Address>() : it->second;
}

bool stopAndWait(DnsResolver& resolver) {
    resolver.stop();
    for (int i = 0; i < 500 && resolver.isRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !resolver.isRunning();
}

ScopedResolver::ScopedResolver(FakeLookup& lookup)
    : resolver_(std::make_shared<DnsResolver>(lookup.function(), lookup.clock())) {
    resolver_->start();
    NetworkServices::destroy();
    previous_ = DnsResolver::replaceInstance(resolver_);
}

ScopedResolver::~ScopedResolver() {
    NetworkServices::destroy();
    // The previous resolver is back in place before this one stops, so the instance does not point
    // at a stopping resolver.
    DnsResolver::replaceInstance(previous_);
    stopAndWait(*resolver_);
}

}  // namespace net::testing
