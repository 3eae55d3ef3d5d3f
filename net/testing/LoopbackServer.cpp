/*
 * Runs a small TCP server on one thread, which polls the listener, accepts a client, serves it to
 * its end and only then takes the next. The constructor returns with the port known and the socket
 * listening, so a client can connect at once. The server thread and the test share the received
 * bytes and the finished count under lock_, while the stop flag and the accept count are atomics.
 */
#include "net/testing/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace net::testing {

namespace {

// How long the server waits for anything before it looks at its stop flag.
constexpr int kSliceMs = 50;

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

std::uint16_t boundPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("getsockname failed");
    return ntohs(address.sin_port);
}

}  // namespace

LoopbackServer::LoopbackServer(Behaviour behaviour, std::string greeting)
    : behaviour_(behaviour), greeting_(std::move(greeting)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel choose a free port, which boundPort reads back.
    const sockaddr_in address = loopback(0);
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = boundPort(listener_);
    // Started last, because run uses the listener from its first step.
    thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer() {
    stopping_ = true;
    // The thread still polls listener_ until it ends, so the join comes before the close. It
    // notices the flag within about one slice of 50 ms when idle.
    thread_.join();
    ::close(listener_);
}

std::string LoopbackServer::received() const {
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
}

bool LoopbackServer::waitForFinished(std::uint32_t n) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(5), [&] { return finished_ >= n; });
}

std::uint16_t LoopbackServer::refusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind on 127.0.0.1");
    // The socket is bound but never put into listening, so a connection to the port finds no
    // listener.
    const std::uint16_t port = boundPort(fd);
    ::close(fd);
    return port;
}

void LoopbackServer::run() {
    while (!stopping_) {
        pollfd entry{listener_, POLLIN, 0};
        if (::poll(&entry, 1, kSliceMs) <= 0) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Raised before serving, so accepts() may be ahead of the count that waitForFinished looks
        // at.
        ++accepts_;
        serve(client);
        ::close(client);
        // Taken only after serve has returned, since serve locks the same non-recursive mutex.
        std::lock_guard<std::mutex> guard(lock_);
        ++finished_;
        changed_.notify_all();
    }
}

void LoopbackServer::serve(int client) {
    // MSG_NOSIGNAL turns a write to a client that has already gone into an error, where SIGPIPE
    // would end the test process.
    if (!greeting_.empty()) ::send(client, greeting_.data(), greeting_.size(), MSG_NOSIGNAL);
    if (behaviour_ == Behaviour::CloseAtOnce) return;
    char buffer[4096];
    while (!stopping_) {
        pollfd entry{client, POLLIN, 0};
        if (::poll(&entry, 1, kSliceMs) <= 0) continue;
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        // 0 means that the client closed and a negative value an error; either one ends this
        // connection.
        if (got <= 0) return;
        std::lock_guard<std::mutex> guard(lock_);
        received_.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace net::testing
