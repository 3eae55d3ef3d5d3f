// The named lock that tells a running instance of the program from a second
// start, and the channel over which a second start hands its request to the
// running one.
//
// Both live in one folder: $XDG_RUNTIME_DIR when it is set (a folder of the
// user's own), else the data folder (the device root).  The lock is an
// exclusive flock on "<folder>/<name>.lock"; it is released by closing it,
// and the system releases it when the process ends however it ends.  The
// channel is a Unix stream socket "<folder>/<name>.sock" that only the
// owner may reach, and that accepts only peers running as the same user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The folder of locks and channels, without a trailing separator.
std::string instanceFolder();

// Opens and locks path, as the device creates a named mutex.  Returns the
// lock's descriptor (>= 0) or -1 when the file cannot be opened.  error is 0
// when this process took the lock, 183 (already exists) when another process
// holds it (the descriptor is then still returned, holding nothing), else
// the failure's code (platform/FileSystem.h), with errno left at its cause.
int openInstanceLock(const std::string& path, std::uint32_t& error);
void closeInstanceLock(int lock);

// The running instance's end of the hand-over channel.
class InstanceChannel {
public:
    // Interrupted: interrupt() was called.
    enum Result { Received, TimedOut, Refused, Failed, Interrupted };

    // The longest message that is taken.
    static constexpr std::size_t MaxMessage = 64 * 1024;

    InstanceChannel() = default;
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Listens on path, replacing a socket left behind by an instance that
    // ended; only the holder of the instance lock may call it.  False on
    // failure.
    bool listen(const std::string& path);
    // Waits up to timeoutMs (-1: without limit) for one message.  Refused:
    // the peer runs as another user, or its message is malformed or larger
    // than MaxMessage; the connection is then dropped unread.
    Result receive(std::string& message, int timeoutMs);
    // Ends the receive that waits on another thread, for a connection or
    // for a connected peer's message (that peer is dropped), and every
    // later one at once, until the channel listens again.  Any thread, while
    // the channel listens; a channel that does not listen ignores it.
    void interrupt();
    // Stops listening and removes the socket.  Not while a receive runs.
    void close();

    bool isListening() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    // Readable once interrupted: an eventfd that receive polls beside the
    // socket, so that a wait without a time limit can still be ended.
    int wakeFd_ = -1;
    std::string path_;
};

// A second start's end: connects to the channel at path, waiting up to
// timeoutMs for the running instance to listen and take the connection, and
// sends message (at most InstanceChannel::MaxMessage bytes).  True when the
// whole message went out; false when the time ran out first.
bool sendToInstance(const std::string& path, const std::string& message, int timeoutMs);

}  // namespace platform
