/*
 * Joins two connection ends through one Shared block that holds a byte queue per direction, the
 * open and closed flags, the read time-out and the refusal code. A write appends to the peer's
 * queue and wakes the waiters; a read sleeps on the same condition variable until bytes, a close
 * or the time-out arrive. Both ends hold the block by shared_ptr, so it outlives the pair when the
 * ends have been taken. Its fields are touched under its one mutex.
 */
#include "net/testing/MemoryConnection.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "base/system/Exception.h"
#include "base/text/Encoding.h"

namespace net::testing {

struct MemoryConnectionPair::Shared {
    std::mutex lock;
    std::condition_variable changed;
    // Bytes towards end 0 and end 1.
    std::deque<std::uint8_t> towards[2];
    // Kept apart from closed, so that an end not opened yet differs from one that has closed: a
    // peer's read waits for the first and ends at the second, and bytes written to the first are
    // queued.
    bool open[2] = {false, false};
    // Set when an end closed: the other's reads end once its bytes are out.
    bool closed[2] = {false, false};
    std::uint32_t readTimeoutMs = 10000;
    std::int32_t refusal = 0;
};

class MemoryConnectionPair::End final : public NetConnection {
public:
    End(std::shared_ptr<Shared> shared, int side, const std::string& host, std::uint16_t port)
        : shared_(std::move(shared)), side_(side), endpoint_(os::fromUtf8(host.data(), host.size()), port) {}

    std::int32_t read(void* buffer, std::uint32_t length) override {
        std::unique_lock<std::mutex> guard(shared_->lock);
        requireOpen();
        // Returned before the wait, so an empty read does not block even when nothing has arrived.
        if (length == 0) return 0;
        std::deque<std::uint8_t>& in = shared_->towards[side_];
        const bool ready =
            shared_->changed.wait_for(guard, std::chrono::milliseconds(shared_->readTimeoutMs), [&] {
                // The last condition lets a close of this same end, made on another thread, wake
                // the read.
                return !in.empty() || shared_->closed[1 - side_] || !shared_->open[side_];
            });
        // A time-out, a closed peer and a close of this end all give -1. Bytes still queued are
        // handed out first, even when the peer has closed.
        if (!ready || in.empty()) return -1;
        // Takes what is there without waiting for the full length: with 3 bytes queued, a read of
        // 10 returns 3.
        const std::uint32_t count = std::min<std::uint32_t>(length, static_cast<std::uint32_t>(in.size()));
        std::copy_n(in.begin(), count, static_cast<std::uint8_t*>(buffer));
        in.erase(in.begin(), in.begin() + count);
        return static_cast<std::int32_t>(count);
    }

    std::int32_t write(const void* data, std::uint32_t length) override {
        std::lock_guard<std::mutex> guard(shared_->lock);
        requireOpen();
        // Once the peer has closed, nothing is queued any more; writing works again after the peer
        // reopens.
        if (shared_->closed[1 - side_]) return -1;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        shared_->towards[1 - side_].insert(shared_->towards[1 - side_].end(), bytes, bytes + length);
        shared_->changed.notify_all();
        return static_cast<std::int32_t>(length);
    }

    std::int32_t flush() override {
        std::lock_guard<std::mutex> guard(shared_->lock);
        requireOpen();
        return 0;
    }

    bool open(os::Event*, std::int32_t* permissionCode) override {
        std::lock_guard<std::mutex> guard(shared_->lock);
        // An end that is already open succeeds without looking at the refusal, and permissionCode
        // is left untouched.
        if (shared_->open[side_]) return true;
        if (permissionCode) *permissionCode = shared_->refusal;
        if (shared_->refusal != 0) {
            error_ = os::String(u"Connection refused by the test");
            return false;
        }
        shared_->open[side_] = true;
        // Clearing the flag makes the peer's reads wait for bytes again after a reopen.
        shared_->closed[side_] = false;
        return true;
    }

    bool checkPermission(std::int32_t* permissionCode) override {
        std::lock_guard<std::mutex> guard(shared_->lock);
        if (permissionCode) *permissionCode = shared_->refusal;
        return shared_->refusal == 0;
    }

    void close() override {
        std::lock_guard<std::mutex> guard(shared_->lock);
        if (!shared_->open[side_]) return;
        shared_->open[side_] = false;
        shared_->closed[side_] = true;
        // Drops only what this end had not read, so a reopened end starts without old bytes. What
        // it wrote stays in the peer's queue.
        shared_->towards[side_].clear();
        shared_->changed.notify_all();
    }

    bool waitReadable(std::uint32_t milliseconds) override {
        std::unique_lock<std::mutex> guard(shared_->lock);
        requireOpen();
        std::deque<std::uint8_t>& in = shared_->towards[side_];
        // A closed peer also counts as readable, so true does not promise bytes: the read that
        // follows may give -1.
        return shared_->changed.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                         [&] { return !in.empty() || shared_->closed[1 - side_]; });
    }

    TCPSocket* endpoint() override { return &endpoint_; }

    os::String errorText() override {
        std::lock_guard<std::mutex> guard(shared_->lock);
        return error_;
    }

private:
    // As a real connection: using a closed one is an error of the caller.
    void requireOpen() const {
        if (!shared_->open[side_]) throw os::IOException(u"IO Exception");
    }

    std::shared_ptr<Shared> shared_;
    int side_;
    TCPSocket endpoint_;
    os::String error_;
};

// shared_ is declared before the ends and so is built first, which they need because each copies
// it.
MemoryConnectionPair::MemoryConnectionPair(const std::string& host, std::uint16_t port)
    : shared_(std::make_shared<Shared>()),
      first_(std::make_unique<End>(shared_, 0, host, port)),
      second_(std::make_unique<End>(shared_, 1, host, port)) {}

// Defined here, where End is a complete type, as unique_ptr needs that to delete the ends.
MemoryConnectionPair::~MemoryConnectionPair() = default;

// Must not be called after takeFirst, which leaves first_ null; the same goes for second and
// takeSecond.
NetConnection& MemoryConnectionPair::first() { return *first_; }
NetConnection& MemoryConnectionPair::second() { return *second_; }
std::unique_ptr<NetConnection> MemoryConnectionPair::takeFirst() { return std::move(first_); }
std::unique_ptr<NetConnection> MemoryConnectionPair::takeSecond() { return std::move(second_); }

void MemoryConnectionPair::setReadTimeout(std::uint32_t milliseconds) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    // Applies to reads that begin later; one already waiting keeps the time-out it started with.
    shared_->readTimeoutMs = milliseconds;
}

void MemoryConnectionPair::refuse(std::int32_t permissionCode) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    // Ends that are already open stay open and go on carrying bytes; only open and checkPermission
    // look at the code.
    shared_->refusal = permissionCode;
}

}  // namespace net::testing
