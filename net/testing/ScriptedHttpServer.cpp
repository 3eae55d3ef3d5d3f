/*
 * Accepts connections on one thread and serves each on a thread of its own. For each request,
 * serve() has RequestReader cut it out of the byte stream, asks replyFor() for the scripted reply,
 * records the request, wakes waitForRequests() and then plays the reply step by step. mutex_
 * guards the script, the recorded requests and the list of connection threads, and is not held
 * while a reply is sent or an answer function runs. The atomic stopping_ is what the waits look
 * at, so stop() can set it and then join the threads.
 */
#include "net/testing/ScriptedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace net::testing {

namespace {

// The longest a wait goes without looking at the stop flag, and so roughly what each wait can add
// to stop().
constexpr int kSliceMs = 100;
// Limits each wait for room in the socket, not a whole write: a slow peer that keeps reading can
// take longer in total.
constexpr int kWriteLimitMs = 5000;

using Clock = std::chrono::steady_clock;

// Never negative, because poll() takes a negative timeout as no limit at all.
int remainingMs(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Sleeps in slices: 250 ms become 100, 100 and about 50, with a look at the flag before each.
void sleepUnlessStopping(int milliseconds, const std::atomic<bool>& stopping) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stopping.load()) {
        const int left = remainingMs(end);
        if (left == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, kSliceMs)));
    }
}

std::string trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

std::string lower(std::string text) {
    // tolower() is undefined for negative values, which a plain char above 127 may be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The path of a target: an absolute form loses its scheme and authority.
std::string pathOf(const std::string& target) {
    const std::size_t scheme = target.find("://");
    if (scheme == std::string::npos || target.compare(0, 1, "/") == 0) return target;
    const std::size_t path = target.find('/', scheme + 3);
    return path == std::string::npos ? "/" : target.substr(path);
}

// Reads the bytes of one request from a connection, keeping what follows
// for the next one.
class RequestReader {
public:
    // pending belongs to serve() and outlives the reader, which is made anew for each request;
    // bytes of a following request wait there.
    RequestReader(PeerStream& stream, std::string& pending) : stream_(stream), pending_(pending) {}

    // 0 on a request, else the status to answer before closing (0 with
    // closed set when the peer went or fell silent between requests).
    int read(RecordedRequest& request, bool& closed) {
        closed = false;
        std::size_t headEnd;
        while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos) {
            // Limits a head that has not ended yet; the same test after the loop catches one whose
            // end arrived in the read that passed the limit.
            if (pending_.size() > ScriptedHttpServer::kMaxHead) return 431;
            if (!more()) {
                // A peer that leaves or falls silent in the middle of a head ends up here as well,
                // and gets no answer.
                closed = true;
                return 0;
            }
        }
        if (headEnd + 4 > ScriptedHttpServer::kMaxHead) return 431;
        const std::string head = pending_.substr(0, headEnd);
        std::size_t used = headEnd + 4;
        std::size_t lineEnd = head.find("\r\n");
        const std::string line = head.substr(0, lineEnd);
        const std::size_t firstSpace = line.find(' ');
        const std::size_t lastSpace = line.rfind(' ');
        // Method and version are split off at the first and last space, so a target may itself
        // contain spaces. A line with fewer than two spaces is refused.
        if (firstSpace == std::string::npos || lastSpace == firstSpace) return 400;
        request.method = line.substr(0, firstSpace);
        request.target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
        request.version = line.substr(lastSpace + 1);
        if (request.version.rfind("HTTP/1.", 0) != 0 || request.target.empty()) return 400;
        request.path = pathOf(request.target);
        // lineEnd is the end of the line before; it is npos at once when the head has no headers.
        while (lineEnd != std::string::npos) {
            const std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string header =
                head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const std::size_t colon = header.find(':');
            if (colon == std::string::npos || colon == 0) return 400;
            request.headers.emplace_back(header.substr(0, colon), trim(header.substr(colon + 1)));
        }
        // Chunked coding is looked at first, so a Content-Length sent along with it is ignored, as
        // HTTP/1.1 lays down.
        if (lower(request.header("Transfer-Encoding")).find("chunked") != std::string::npos) {
            const int status = chunkedBody(used, request.body);
            if (status != 0) return status;
        } else if (request.hasHeader("Content-Length")) {
            const std::string text = request.header("Content-Length");
            char* end = nullptr;
            const unsigned long long length = std::strtoull(text.c_str(), &end, 10);
            // strtoull() alone would accept " 5", "+5" and even "-1", which wraps to a huge
            // number, hence the test of the first character; the test of *end refuses "12x". A
            // number too large becomes the maximum and is answered 413 below.
            if (text.empty() || *end != '\0' || !std::isdigit(static_cast<unsigned char>(text[0])))
                return 400;
            if (length > ScriptedHttpServer::kMaxBody) return 413;
            if (!have(used + length)) return 400;
            request.body = pending_.substr(used, length);
            used += length;
        }
        // raw keeps the request as it arrived, chunk framing included. Only these bytes are
        // removed, so a pipelined request stays for the next read().
        request.raw = pending_.substr(0, used);
        pending_.erase(0, used);
        return 0;
    }

private:
    bool more() {
        char buffer[16384];
        const int n = stream_.read(buffer, sizeof buffer, ScriptedHttpServer::kIdleMs);
        // End of stream, failure and timeout are all treated alike: no more bytes will come.
        if (n <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    bool have(std::size_t count) {
        while (pending_.size() < count) {
            if (!more()) return false;
        }
        return true;
    }

    // The line starting at at, without its CR LF; at moves past it.
    bool line(std::size_t& at, std::string& out) {
        std::size_t end;
        while ((end = pending_.find("\r\n", at)) == std::string::npos) {
            // Stops a peer from sending an endless line; the limit applies only while no line end
            // has been found.
            if (pending_.size() - at > 4096 || !more()) return false;
        }
        out = pending_.substr(at, end - at);
        at = end + 2;
        return true;
    }

    // Decodes from at without removing anything from pending_, so that raw can still be cut from
    // it. For "5\r\nhello\r\n0\r\n\r\n" starting at 0, at goes to 3, 10, 13 and 15, and body
    // becomes "hello".
    int chunkedBody(std::size_t& at, std::string& body) {
        std::string sizeLine;
        for (;;) {
            if (!line(at, sizeLine)) return 400;
            // Drops a chunk extension after the semicolon; without one, find() gives npos and the
            // whole line is kept.
            const std::string digits = trim(sizeLine.substr(0, sizeLine.find(';')));
            // At most 15 hex digits make 60 bits, so neither the conversion nor the sums with size
            // below overflow 64 bits.
            if (digits.empty() || digits.size() > 15 ||
                !std::all_of(digits.begin(), digits.end(),
                             [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
                return 400;
            const std::size_t size = std::strtoull(digits.c_str(), nullptr, 16);
            if (size == 0) break;
            // Checked before the chunk is read, so an oversized one is refused without being
            // buffered.
            if (body.size() + size > ScriptedHttpServer::kMaxBody) return 413;
            if (!have(at + size + 2)) return 400;
            body += pending_.substr(at, size);
            if (pending_.compare(at + size, 2, "\r\n") != 0) return 400;
            at += size + 2;
        }
        std::string trailer;
        // Trailer lines are read and dropped up to the empty line that ends the message; they do
        // not reach request.headers.
        do {
            if (!line(at, trailer)) return 400;
        } while (!trailer.empty());
        return 0;
    }

    PeerStream& stream_;
    std::string& pending_;
};

bool keepsOpen(const RecordedRequest& request) {
    const std::string connection = lower(request.header("Connection"));
    // "close" wins over "keep-alive" when both are present, whatever the version.
    if (connection.find("close") != std::string::npos) return false;
    if (request.version == "HTTP/1.0") return connection.find("keep-alive") != std::string::npos;
    return true;
}

}  // namespace

bool waitForSocket(int socket, short events, int milliseconds, const std::atomic<bool>& stopping) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (stopping.load()) return false;
        pollfd entry{socket, events, 0};
        const int result = ::poll(&entry, 1, std::min(remainingMs(end), kSliceMs));
        // poll() also reports errors and hang-ups that were not asked for, so true can mean that
        // the next recv() or send() will fail, not that data is there.
        if (result > 0) return true;
        // An interrupted poll() goes on to the deadline test, so repeated signals cannot stretch
        // the wait without end.
        if (result < 0 && errno != EINTR) return false;
        if (remainingMs(end) == 0) return false;
    }
}

int SocketPeerStream::read(char* buffer, std::size_t size, int milliseconds) {
    for (;;) {
        // Tries first and waits only when nothing is there. This needs a non-blocking socket, as
        // acceptLoop() makes them; a blocking one would hang here, blind to the stop flag.
        const ssize_t n = ::recv(socket_, buffer, size, 0);
        if (n > 0) return static_cast<int>(n);
        if (n == 0) return kClosed;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return kFailed;
        // A stop during the wait is reported as a timeout too, which ends the request being read.
        if (!waitForSocket(socket_, POLLIN, milliseconds, stopping_)) return kTimedOut;
    }
}

bool SocketPeerStream::write(const char* data, std::size_t size) {
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE and by default
        // end the whole test process.
        const ssize_t n = ::send(socket_, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (!waitForSocket(socket_, POLLOUT, kWriteLimitMs, stopping_)) return false;
    }
    return true;
}

ScriptedHttpServer::ScriptedHttpServer() {
    // Non-blocking, because a connection may vanish between poll() and accept4(), which would then
    // block and keep stop() waiting.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("test server: no socket");
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // The order matters: getsockname() can tell the chosen port only after bind(). On failure the
    // socket is closed here, as the destructor does not run when a constructor throws.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last, since the thread uses listener_ at once.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

ScriptedHttpServer::~ScriptedHttpServer() { stop(); }

std::string ScriptedHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void ScriptedHttpServer::on(const std::string& path, Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second reply for the same path replaces the first.
    paths_.insert_or_assign(path, std::move(reply));
}

void ScriptedHttpServer::route(const std::string& path, Answer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_.insert_or_assign(path, std::move(answer));
}

void ScriptedHttpServer::next(Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.push_back(std::move(reply));
}

std::vector<RecordedRequest> ScriptedHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy made under the lock, so the caller can go through it while connections add
    // more.
    return requests_;
}

bool ScriptedHttpServer::waitForRequests(std::size_t count, int milliseconds) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The count is tested before waiting and after each wake-up, so requests already in are not
    // missed.
    return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [&] { return requests_.size() >= count; });
}

void ScriptedHttpServer::stop() {
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A further call returns at once, even while the first is still joining threads.
        if (stopped_) return;
        stopped_ = true;
        stopping_.store(true);
    }
    // The accept thread has to end first: after that no connection is added, and the list taken
    // below is complete.
    if (acceptThread_.joinable()) acceptThread_.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connections.swap(connections_);
    }
    // Joined without the lock, because serve() takes it to record a request and would otherwise
    // never finish.
    for (std::thread& thread : connections) thread.join();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
}

std::unique_ptr<PeerStream> ScriptedHttpServer::open(int socket) {
    return std::make_unique<SocketPeerStream>(socket, stopping_);
}

void ScriptedHttpServer::acceptLoop() {
    while (!stopping_.load()) {
        // The limit only sets how often the loop comes round; the wait itself notices a stop
        // within a slice.
        if (!waitForSocket(listener_, POLLIN, 1000, stopping_)) continue;
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) continue;
        // Connections are numbered from 1, and each recorded request carries its number.
        const int connection = ++accepted_;
        std::lock_guard<std::mutex> lock(mutex_);
        // Finished threads stay in the list until stop() joins them.
        connections_.emplace_back([this, socket, connection] { serve(socket, connection); });
    }
}

void ScriptedHttpServer::serve(int socket, int connection) {
    {
        // The inner block destroys the stream before the socket is shut down and closed, so a
        // stream's destructor can still use the socket.
        std::unique_ptr<PeerStream> stream = open(socket);
        std::string pending;
        while (stream != nullptr && !stopping_.load()) {
            RecordedRequest request;
            bool closed = false;
            const int refusal = RequestReader(*stream, pending).read(request, closed);
            if (closed) break;
            if (refusal != 0) {
                // A refused request gets its status as an answer but is not recorded.
                play(*stream, Reply::text(refusal, reasonPhrase(refusal), {{"Connection", "close"}}));
                break;
            }
            request.connection = connection;
            // Worked out now, because request is moved into the record before the reply is played.
            const bool open = keepsOpen(request);
            const Reply reply = replyFor(request);
            {
                // Recorded before the reply goes out, so a client that has its answer will find
                // its request in requests().
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(std::move(request));
            }
            changed_.notify_all();
            if (!play(*stream, reply) || reply.closes() || !open) break;
        }
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

Reply ScriptedHttpServer::replyFor(const RecordedRequest& request) {
    // The function is copied out and called after the lock is released, so it may itself call
    // on(), next() or requests(), which take the same lock.
    Answer answer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!queued_.empty()) {
            Reply reply = std::move(queued_.front());
            queued_.pop_front();
            return reply;
        }
        // For "/a?x=1" this looks up the whole text, and the route lookup then tries "/a". A reply
        // set with on() for "/a" does not match it.
        const auto found = paths_.find(request.path);
        if (found != paths_.end()) return found->second;
        const auto routed = routes_.find(request.path.substr(0, request.path.find('?')));
        if (routed != routes_.end()) answer = routed->second;
    }
    // A route holding an empty function falls through to the 404.
    if (answer) return answer(request);
    return Reply::text(404, "no script for " + request.path);
}

bool ScriptedHttpServer::play(PeerStream& stream, const Reply& reply) {
    for (const Reply::Step& step : reply.steps()) {
        switch (step.kind) {
        case Reply::Step::Kind::kSend:
            if (!stream.write(step.bytes.data(), step.bytes.size())) return false;
            break;
        case Reply::Step::Kind::kPause:
        case Reply::Step::Kind::kSilence:
            // After a stop, pauses end at once but the remaining steps are still gone through.
            sleepUnlessStopping(step.milliseconds, stopping_);
            break;
        case Reply::Step::Kind::kClose:
            // Skips the remaining steps and counts as success; serve() does the actual closing.
            return true;
        }
    }
    return true;
}

}  // namespace net::testing
