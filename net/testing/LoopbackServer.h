// A TCP server on 127.0.0.1 with an ephemeral port for the socket tests.
// Its thread accepts connections one after another and, per connection,
// sends the greeting (if any), then either closes at once or records what
// the client sends until the client closes.  Everything it waits for is
// bounded, and the destructor stops it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace net::testing {

class LoopbackServer {
public:
    enum class Behaviour { Record, CloseAtOnce };

    explicit LoopbackServer(Behaviour behaviour = Behaviour::Record, std::string greeting = "");
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::uint32_t accepts() const { return accepts_.load(); }
    // Everything received so far on all connections.
    std::string received() const;
    // True once n connections have been accepted and served to their end
    // (bounded wait of 5 s).
    bool waitForFinished(std::uint32_t n);

    // A port on 127.0.0.1 that nothing listens on: bound, then freed.
    static std::uint16_t refusedPort();

private:
    void run();
    void serve(int client);

    Behaviour behaviour_;
    std::string greeting_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint32_t> accepts_{0};
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::string received_;
    std::uint32_t finished_ = 0;
    std::thread thread_;
};

}  // namespace net::testing
