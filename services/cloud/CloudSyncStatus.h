// The one status the map screen and the cloud screens show of the
// synchronisation, reduced from the switch, the transport's connection and
// the channels.  Every change that takes is announced with application
// message 48, on which those screens redraw.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "base/threads/Mutex.h"

namespace services {

class CloudSyncStatus {
public:
    static constexpr std::int32_t kChangedMessage = 48;

    void setTurnedOn(bool on);
    // The transport's report: 0 idle, 1 connecting, 2 failed or forbidden
    // (with the connection's text), 3 connected.
    void setConnection(std::int32_t code, const os::String& text);
    // The highest state of the channels.
    void setSyncState(std::int32_t state);

    bool turnedOn();
    std::int32_t connectionState();
    std::int32_t syncState();
    // 0 turned off; 3 when the connection failed; else 1 for channels idle
    // or synchronised, 2 in progress, 3 failed.
    std::int32_t code();
    // The code's text, translated: "Turned off", "Synchronized",
    // "Synchronization in progress", the connection's text or
    // "Synchronization error".
    std::int32_t codeAndText(os::String& text);

private:
    std::int32_t codeLocked() const;
    std::int32_t codeAndTextLocked(os::String& text) const;
    // Under the lock, after a change.
    void announce();

    os::Mutex lock_;
    bool turnedOn_ = false;
    std::int32_t connectionState_ = 0;
    os::String errorText_;
    std::int32_t syncState_ = 0;
    // What the log told last.
    std::int32_t loggedCode_ = -1;
    os::String loggedText_;
};

}  // namespace services
