// An HTTP/1.x server for tests on 127.0.0.1 and a port of the system's
// choosing, on threads of its own: it answers each request from its script
// and records what arrived.  Every wait is bounded and stopping never
// hangs: reads and writes run in 100 ms slices that look at the stop flag,
// a connection idle for ten seconds is closed, a silence ends at the stop.
//
// The script: a reply for a path answers every request for it (a redirect
// to itself makes a loop); queued replies answer the next requests in
// order, whatever their path, before the paths are looked at; then a
// route made for the path without its query answers; anything else gets
// 404.  Requests may use the origin or the absolute form
// ("GET http://host/path HTTP/1.1"), which is matched by its path.
// HTTP/1.1 connections stay open between requests unless the request or
// the reply says otherwise; HTTP/1.0 ones close unless asked to stay.  A
// reply goes out as scripted whatever the method: a script for HEAD leaves
// the body out itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/testing/HttpScript.h"

namespace net::testing {

// One accepted connection as the server reads and writes it.
class PeerStream {
public:
    static constexpr int kClosed = 0;
    static constexpr int kFailed = -1;
    static constexpr int kTimedOut = -2;

    virtual ~PeerStream() = default;
    // Up to size bytes within milliseconds: a count, kClosed, kFailed or
    // kTimedOut.
    virtual int read(char* buffer, std::size_t size, int milliseconds) = 0;
    // All of the bytes, or false.
    virtual bool write(const char* data, std::size_t size) = 0;
};

class ScriptedHttpServer {
public:
    // A request head larger than this is answered 431 and the connection
    // closed; a body larger than kMaxBody, 413.
    static constexpr std::size_t kMaxHead = 64 * 1024;
    static constexpr std::size_t kMaxBody = 64 * 1024 * 1024;
    static constexpr int kIdleMs = 10000;

    // Listens at once; throws std::runtime_error when it cannot.
    ScriptedHttpServer();
    virtual ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by path.
    virtual std::string url(const std::string& path) const;

    // Every request for path (the query counts) gets reply.
    void on(const std::string& path, Reply reply);
    // The next request, whatever its path, gets reply.
    void next(Reply reply);
    // Every request whose path without its query is path, and that on()
    // has no reply for, gets what answer makes of it.  The answer runs on
    // the connection's thread, outside the server's lock.
    using Answer = std::function<Reply(const RecordedRequest& request)>;
    void route(const std::string& path, Answer answer);

    // The requests so far, in the order they were complete.
    std::vector<RecordedRequest> requests() const;
    // Waits up to milliseconds until count requests are in.
    bool waitForRequests(std::size_t count, int milliseconds = 10000) const;
    // Connections accepted so far (for TLS servers: handshakes that
    // succeeded are counted in handshakes()).
    int acceptedConnections() const { return accepted_.load(); }

    // Ends every connection and the listener and waits for their threads.
    // Further calls do nothing.
    void stop();

protected:
    // Makes the stream of an accepted socket, or null to drop it (for
    // example when a handshake fails).  Called on the connection's thread;
    // stopping() tells when to give up.  The plain server reads the socket
    // as it is.
    virtual std::unique_ptr<PeerStream> open(int socket);
    // Set once stop() begins.  A subclass whose open() uses members of its
    // own calls stop() in its destructor, before they go.
    const std::atomic<bool>& stopping() const { return stopping_; }

private:
    void acceptLoop();
    void serve(int socket, int connection);
    bool play(PeerStream& stream, const Reply& reply);
    Reply replyFor(const RecordedRequest& request);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::string, Reply> paths_;
    std::map<std::string, Answer> routes_;
    std::deque<Reply> queued_;
    std::vector<RecordedRequest> requests_;
    std::vector<std::thread> connections_;
    bool stopped_ = false;
};

// Reads and writes a plain socket in slices (exposed for the TLS server's
// tests of its own stream).
class SocketPeerStream final : public PeerStream {
public:
    SocketPeerStream(int socket, const std::atomic<bool>& stopping) : socket_(socket), stopping_(stopping) {}
    int read(char* buffer, std::size_t size, int milliseconds) override;
    bool write(const char* data, std::size_t size) override;

private:
    int socket_;
    const std::atomic<bool>& stopping_;
};

// poll() on one socket in slices of at most 100 ms until it is ready for
// events, milliseconds pass or stopping is set.  True when ready.
bool waitForSocket(int socket, short events, int milliseconds, const std::atomic<bool>& stopping);

}  // namespace net::testing
