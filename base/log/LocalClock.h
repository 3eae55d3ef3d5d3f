// Where the logs read the local time of day.  Tests install a fixed clock so
// that the time stamps and file names of the logs are known in advance.
#pragma once

namespace os {

struct DateTime;

class LocalClock {
public:
    virtual ~LocalClock() = default;
    // The local wall-clock time, milliseconds included.
    virtual DateTime now() = 0;
};

// The installed clock's time, else the system's local time.
DateTime localNow();

// Installs a clock and returns the previous one; null puts the system clock
// back.  The clock must outlive its installation.
LocalClock* setLocalClock(LocalClock* clock);

class ScopedLocalClock {
public:
    explicit ScopedLocalClock(LocalClock& clock) : previous_(setLocalClock(&clock)) {}
    ~ScopedLocalClock() { setLocalClock(previous_); }
    ScopedLocalClock(const ScopedLocalClock&) = delete;
    ScopedLocalClock& operator=(const ScopedLocalClock&) = delete;

private:
    LocalClock* previous_;
};

}  // namespace os
