/*
 * Starts, stops and queries a list of network services in the order they were appended. The
 * process-wide list puts the gate before the resolver, so a gate that refuses keeps startAll from
 * reaching the resolver. Each list guards its services with its own lock and calls them while
 * holding it, so a service must not call back into its list.
 */
#include "net/socket/NetworkServices.h"

#include <mutex>
#include <utility>

#include "net/socket/DnsResolver.h"

namespace net {

namespace {

// Never destroyed, so that a late caller never meets a destroyed lock.
std::mutex& listCreation() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::unique_ptr<NetworkServices>& listSlot() {
    static std::unique_ptr<NetworkServices> slot;
    return slot;
}

}  // namespace

// Only state 0 moves to 1. In any state but these two, start changes nothing and keeps refusing.
bool NetworkGate::start() {
    if (state_ == 0) state_ = 1;
    return state_ == 1;
}

// Null means the process's resolver, made if there is none. Only a service that holds the
// process's resolver releases it in its destructor.
DnsResolverService::DnsResolverService(std::shared_ptr<DnsResolver> resolver)
    : resolver_(resolver ? std::move(resolver) : DnsResolver::instance()),
      processWide_(resolver_ == DnsResolver::current()) {}

DnsResolverService::~DnsResolverService() {
    if (processWide_) DnsResolver::releaseInstance();
}

bool DnsResolverService::isRunning() { return resolver_->isRunning(); }

bool DnsResolverService::start() { return resolver_->start(); }

void DnsResolverService::stop() { resolver_->stop(); }

NetworkServices& NetworkServices::instance() {
    std::lock_guard<std::mutex> guard(listCreation());
    std::unique_ptr<NetworkServices>& slot = listSlot();
    if (!slot) {
        auto list = std::make_unique<NetworkServices>();
        list->append(std::make_unique<NetworkGate>());
        list->append(std::make_unique<DnsResolverService>());
        // The slot is filled last, so a failure while building leaves no half-made list behind.
        slot = std::move(list);
    }
    return *slot;
}

void NetworkServices::destroy() {
    std::unique_ptr<NetworkServices> list;
    {
        // The list is only moved out under the lock and destroyed after it, since releasing the
        // resolver may have to wait.
        std::lock_guard<std::mutex> guard(listCreation());
        list = std::move(listSlot());
    }
}

void NetworkServices::append(std::unique_ptr<NetworkService> service) {
    os::MutexLock guard(lock_);
    services_.push_back(std::move(service));
}

std::size_t NetworkServices::count() {
    os::MutexLock guard(lock_);
    return services_.size();
}

NetworkService* NetworkServices::at(std::size_t index) {
    os::MutexLock guard(lock_);
    return index < services_.size() ? services_[index].get() : nullptr;
}

bool NetworkServices::allRunning() {
    os::MutexLock guard(lock_);
    for (const auto& service : services_)
        if (!service->isRunning()) return false;
    return true;
}

// Services started before the failure keep running; stopAll ends them.
bool NetworkServices::startAll() {
    os::MutexLock guard(lock_);
    for (const auto& service : services_)
        if (!service->start()) return false;
    return true;
}

std::int32_t NetworkServices::state() {
    os::MutexLock guard(lock_);
    std::int32_t last = 2;
    for (const auto& service : services_) {
        last = service->state();
        if (last == 0) return 0;
    }
    return last == 1 ? 1 : 2;
}

void NetworkServices::stopAll() {
    os::MutexLock guard(lock_);
    for (const auto& service : services_) service->stop();
}

// True as soon as one service is not running, so others may still be ending. An empty list counts
// as running and gives false.
bool NetworkServices::shutdown() {
    stopAll();
    return !allRunning();
}

}  // namespace net
