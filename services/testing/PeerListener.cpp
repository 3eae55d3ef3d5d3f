/*
 * Accepts loopback connections on one thread and gives each a thread of its own, which makes the
 * TLS handshake, runs the serve function and closes the socket. The accept loop and stop() share
 * the list of those threads under lock_, while the atomic stopping_ tells the waits to end. stop()
 * joins the accept thread before the connections, so that none can be added behind its back. A
 * second stream class puts a memory connection behind the same interface and turns its exceptions
 * into return values.
 */
#include "services/testing/PeerListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "base/system/Exception.h"
#include "net/testing/TlsServerStream.h"
#include "net/tls/NetConnection.h"

namespace services::testing {

using net::testing::waitForSocket;

namespace {

// One accepted socket under TLS.  Used by one thread at a time: the peers
// write from the thread that reads.
class TlsPeerConnection final : public PeerConnection {
public:
    TlsPeerConnection(const net::testing::TlsServerConfig& config, int socket,
                      const std::atomic<bool>& stopping)
        : stream_(config, socket, stopping) {}

    bool handshake() { return stream_.handshake(); }
    int read(char* buffer, std::size_t size, int milliseconds) override {
        return stream_.read(buffer, size, milliseconds);
    }
    bool write(const char* data, std::size_t size) override { return stream_.write(data, size); }

private:
    net::testing::TlsServerStream stream_;
};

}  // namespace

PeerListener::PeerListener(Serve serve, net::testing::ServerIdentity identity)
    : serve_(std::move(serve)), tls_(identity, "service peer") {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("service peer: no socket");
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The port stays 0, so bind picks a free one and getsockname below reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The destructor does not run when a constructor throws, so a failure here must close the
    // socket itself.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        throw std::runtime_error("service peer: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last: the loop needs listener_ ready, and a throw above leaves no thread to join.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

PeerListener::~PeerListener() { stop(); }

void PeerListener::stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A second caller returns at once, even while the first is still joining.
        if (stopped_) return;
        stopped_ = true;
        stopping_.store(true);
    }
    // Joined without lock_, which acceptLoop takes for each new connection; holding it here could
    // deadlock. After this connections_ no longer grows.
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<Served> connections;
    {
        std::lock_guard<std::mutex> guard(lock_);
        connections.swap(connections_);
    }
    // Waits for each serve function to return, so stop() must not be called from one: its thread
    // would join itself.
    for (Served& served : connections) served.thread.join();
    ::close(listener_);
    listener_ = -1;
}

void PeerListener::acceptLoop() {
    while (!stopping_.load()) {
        if (!waitForSocket(listener_, POLLIN, 1000, stopping_)) continue;
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // The client may be gone between the poll and the accept; the non-blocking socket then
        // fails here instead of hanging the loop.
        if (socket < 0) continue;
        std::lock_guard<std::mutex> guard(lock_);
        // ended is the last thing a thread sets, so these joins are short although lock_ is held.
        std::erase_if(connections_, [](Served& served) {
            if (!served.ended->load()) return false;
            served.thread.join();
            return true;
        });
        // Shared, because the Served entry moves as the vector changes while the thread still
        // needs the flag.
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([this, socket, ended] {
            {
                // The inner scope destroys the TLS stream while the descriptor is still open. A
                // failed handshake skips serve_ but still closes the socket and sets ended.
                TlsPeerConnection connection(tls_, socket, stopping_);
                if (connection.handshake()) serve_(connection);
            }
            ::close(socket);
            ended->store(true);
        });
        connections_.push_back(Served{std::move(thread), std::move(ended)});
    }
}

// Only a reference to stopping is kept, so the flag must outlive the connection.
MemoryPeerConnection::MemoryPeerConnection(std::unique_ptr<net::NetConnection> end,
                                           const std::atomic<bool>& stopping)
    : end_(std::move(end)), stopping_(stopping) {
    end_->open(nullptr, nullptr);
}

MemoryPeerConnection::~MemoryPeerConnection() { end_->close(); }

int MemoryPeerConnection::read(char* buffer, std::size_t size, int milliseconds) {
    // In slices, so that a stop is seen within one.
    for (int waited = 0; waited < milliseconds; waited += 50) {
        if (stopping_.load()) return kTimedOut;
        // The last slice takes the rest: 120 ms is waited as 50, 50 and 20. A limit of 0 returns
        // kTimedOut without looking at the connection.
        const auto slice = static_cast<std::uint32_t>(std::min(50, milliseconds - waited));
        try {
            if (!end_->waitReadable(slice)) continue;
            // The cap of 1 MiB keeps the size within 32 bits; a larger buffer is just filled in
            // part.
            const std::int32_t n =
                end_->read(buffer, static_cast<std::uint32_t>(std::min<std::size_t>(size, 1 << 20)));
            return n > 0 ? n : kClosed;
        } catch (const os::Exception&) {
            return kFailed;
        }
    }
    return kTimedOut;
}

bool MemoryPeerConnection::write(const char* data, std::size_t size) {
    try {
        // The connection may take fewer bytes than offered, so the rest is offered again. After
        // false, part of the data may already have been written.
        while (size > 0) {
            const std::int32_t n = end_->write(data, static_cast<std::uint32_t>(size));
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    } catch (const os::Exception&) {
        return false;
    }
}

}  // namespace services::testing
