// The services a connection needs before it can be made, started together
// by the first connection attempt and stopped together at shut-down: the
// network gate (once stopped, never started again), the host-name resolver
// and the device's connectivity.  The connectivity service belongs to the
// device layer, which appends it at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/threads/Mutex.h"

namespace net {

class DnsResolver;

class NetworkService {
public:
    virtual ~NetworkService() = default;
    virtual bool isRunning() = 0;
    virtual bool start() = 0;
    // 0 no connection, 1 over mobile data, 2 another connection.
    virtual std::int32_t state() = 0;
    virtual void stop() = 0;
};

// Opens once: after stop it stays shut, so nothing can bring the network up
// again while the program ends.
class NetworkGate final : public NetworkService {
public:
    bool isRunning() override { return state_ == 1; }
    bool start() override;
    std::int32_t state() override { return 2; }
    void stop() override { state_ = 2; }

private:
    // 0 never started, 1 started, 2 stopped for good.
    std::int32_t state_ = 0;
};

class DnsResolverService final : public NetworkService {
public:
    // The process's resolver (DnsResolver::instance) unless one is given.
    explicit DnsResolverService(std::shared_ptr<DnsResolver> resolver = nullptr);
    // Releases the process's reference when it holds the process's resolver.
    ~DnsResolverService() override;
    bool isRunning() override;
    bool start() override;
    std::int32_t state() override { return 2; }
    void stop() override;

private:
    std::shared_ptr<DnsResolver> resolver_;
    bool processWide_;
};

class NetworkServices {
public:
    // The process's list, made on first use: the gate and the resolver of
    // DnsResolver::instance.
    static NetworkServices& instance();
    // Deletes the process's list and its services.
    static void destroy();

    // Empty.
    NetworkServices() = default;
    NetworkServices(const NetworkServices&) = delete;
    NetworkServices& operator=(const NetworkServices&) = delete;

    // Appended after those already listed; the list owns it.
    void append(std::unique_ptr<NetworkService> service);
    std::size_t count();
    // The service at index, in list order; null past the end.
    NetworkService* at(std::size_t index);

    // Each of these walks the list in order under the list's lock.
    // isRunning of every service, stopping at the first false.
    bool allRunning();
    // start of every service, stopping at the first failure.
    bool startAll();
    // 0 when a service says 0 (the walk stops there); else 1 when the last
    // service says 1, else 2.
    std::int32_t state();
    void stopAll();
    // stopAll; true when no service runs on after it.
    bool shutdown();

private:
    std::vector<std::unique_ptr<NetworkService>> services_;
    os::Mutex lock_;
};

}  // namespace net
