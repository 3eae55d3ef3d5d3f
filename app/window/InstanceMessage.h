// The hand-over from a second start to the running instance: one small
// record, a command number and a block of bytes, sent over the per-user
// channel of the single-instance guard (a Unix socket next to its lock,
// reachable only by the same user).  What the commands mean is the
// application's business.
//
// On the wire (little-endian, packed):
//   0   uint32  message id 0x6170706D
//   4   uint32  tag 0x79617630          } the record; its size (12 + n)
//   8   uint32  command                 } is what the channel framed,
//   12  uint32  data length n           } less the 4 bytes of the id
//   16  n       data
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace os {
class ByteBuffer;
}

namespace platform {
class InstanceChannel;
}

namespace app {

constexpr std::uint32_t kInstanceMessageId = 0x6170706D;
constexpr std::uint32_t kInstanceRecordTag = 0x79617630;
// Tag, command and length.
constexpr std::uint32_t kInstanceRecordHeader = 12;
// How long a second start keeps trying to reach the running instance
// before it gives up: the running one may hold the lock a moment before it
// listens, but a second start must never hang on an instance that does not
// answer.
constexpr int kInstanceSendTimeoutMs = 3000;

// The bytes that go over the channel for command and length bytes of data
// (data may be null when length is 0).
std::string encodeInstanceRecord(std::uint32_t command, const void* data, std::uint32_t length);

// Reads what encodeInstanceRecord wrote.  False, leaving command and data
// alone, for a wrong message id, a record shorter than its header, a wrong
// tag, a length that runs past the bytes received, or no memory for the
// data.  Bytes after the data are ignored.
bool parseInstanceRecord(const void* bytes, std::size_t size, std::uint32_t& command, os::ByteBuffer& data);

// The channel of this user's running instance.
std::string instanceChannelPath();

// Hands the record to the running instance.  Never waits without bound:
// connecting, and each write, give up once timeoutMs have passed.  True when the whole record went into the
// channel (whether the running instance acts on it is its own business), false when no instance listens, it
// did not take the record in time, or the record is too large for the channel.
bool sendInstanceMessage(std::uint32_t command, const void* data, std::uint32_t length,
                         int timeoutMs = kInstanceSendTimeoutMs);

// The running instance's end: a thread that takes the records from the
// channel and hands each valid one to the delivery callback.  Records that
// are not valid, and connections from processes of another user, are
// dropped without a trace.
//
// The callback runs on the listener's own thread, one record at a time, in
// the order they arrived; it should only pass the record on (the platform
// window posts it to the window thread, which raises InstanceCommandEvent)
// and must not throw.  data is valid only during the call.
class InstanceListener {
public:
    using Delivery = std::function<void(std::uint32_t command, const os::ByteBuffer& data)>;

    explicit InstanceListener(Delivery deliver);
    // Stops the thread and closes the channel.
    ~InstanceListener();
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    // Listens on the channel at path and starts the thread.  Only the
    // process that holds the single-instance lock may listen: listening
    // takes the channel over from whoever had it.  False when the channel
    // cannot be made or the thread cannot start.
    bool start(const std::string& path = instanceChannelPath());
    // Stops the thread and closes the channel (removing the socket).  The
    // thread's wait on the channel ends at once, and a connected peer that is
    // still sending is dropped.
    void stop();

    bool isListening() const;

private:
    friend struct InstanceListenerTestAccess;
    class Worker;

    Delivery deliver_;
    // How often the thread came back from the channel, for the tests: an
    // idle listener sleeps in one wait until a peer or a stop comes.
    std::atomic<std::uint32_t> wakeUps_{0};
    // How often it went into that wait, so that a test can tell it is back
    // there before it stops it.
    std::atomic<std::uint32_t> waits_{0};
    std::unique_ptr<platform::InstanceChannel> channel_;
    std::unique_ptr<Worker> worker_;
};

}  // namespace app
