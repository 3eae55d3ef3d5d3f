// The server session of a traffic client and its file ("<name>.session",
// magic "ASDS"): the talk session id of the last good update, when that
// session started and the map set the stored data belongs to.  A restart
// within 40 minutes of the start takes the stored data up again.
//
// The session id resumes the user's server session: the file is readable
// by its owner alone, and the id goes to no log.
#pragma once

#include <cstdint>
#include <functional>

#include "base/files/Path.h"
#include "base/threads/Mutex.h"

namespace services::traffic {

class SessionInfo {
public:
    // Seconds since 1970-01-01 UTC.
    using UtcClock = std::function<std::uint32_t()>;

    static constexpr std::uint32_t kLifetime = 2400000;  // milliseconds
    static constexpr std::uint32_t kFileSize = 17;
    static constexpr std::uint8_t kVersion = 4;

    // fileSource: the file is read through the shared file-source stream.
    // clock: the UTC seconds of the file's start field (the system clock
    // when empty); the session's age runs on os::getTickCount.
    explicit SessionInfo(const os::Path& path, bool fileSource = true, UtcClock clock = {});
    SessionInfo(const SessionInfo&) = delete;
    SessionInfo& operator=(const SessionInfo&) = delete;

    // Not started; the session id and map stamp stay.
    void reset();
    // Started now.
    void start();
    // Milliseconds since the start; 0xFFFFFFFF when not started.
    std::uint32_t age() const;
    // Not started, or started more than 40 minutes ago.
    bool isExpired() const;

    // Writes the file whole; os::IOException "Can't rewrite session info
    // file" when it cannot be put in place.
    void save();
    // False, changing nothing, when there is no file.  A damaged file (wrong
    // magic or version, too short) is deleted, the session is cleared and
    // the result is false; when the deletion fails the os::IOException
    // passes on.  A start 2400 s or more ago loads as not started.
    bool load();
    // Deletes the file; true when it is gone.
    bool removeFile();

    const os::Path& path() const { return path_; }
    std::uint32_t sessionId() const { return sessionId_; }
    void setSessionId(std::uint32_t id) { sessionId_ = id; }
    std::uint32_t mapStamp() const { return mapStamp_; }
    void setMapStamp(std::uint32_t stamp) { mapStamp_ = stamp; }
    std::uint32_t startTick() const { return startTick_; }
    // 1 at construction, one more at every start.
    std::uint32_t startCount() const { return startCount_; }
    bool isStarted() const { return !notStarted_; }

private:
    std::uint32_t utcNow() const;
    void readFile();

    os::Path path_;
    std::uint32_t sessionId_ = 0;
    std::uint32_t startTick_ = 0;
    std::uint32_t startCount_ = 1;
    bool notStarted_ = true;
    os::Mutex lock_;
    bool fileSource_;
    std::uint32_t mapStamp_ = 0;
    UtcClock clock_;
};

}  // namespace services::traffic
