// The port threads of the COM port source and the scanner that runs them
// for one connection; the receiver search runs the same threads one at a
// time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/threads/Event.h"
#include "base/threads/Thread.h"

namespace app {
class GpsReceiverSettings;
}

namespace gps {

class FixSource;
struct GpsSourceConfig;
struct ReceiverProtocol;
class ComPortScanner;

// At most this many port threads per connection, ended ones included.
inline constexpr std::uint32_t kMaxPortThreads = 20;

// What one port thread works on.
struct PortAttempt {
    bool aggressive = false;
    std::int32_t portNumber = 0;  // the device is "COM%d:"
    std::vector<const ReceiverProtocol*> protocols;
    std::int32_t bitRate = 0;  // 0 takes each protocol's default
    os::Event* stopEvent = nullptr;
    os::Event* foundEvent = nullptr;
    bool detectOnly = false;
    // During the search: filled when a receiver is found.
    GpsSourceConfig* result = nullptr;
};

class ComPortThread final : public os::Thread {
public:
    // The attempt, the counter and the source stay the caller's.
    ComPortThread(PortAttempt& attempt, std::atomic<std::int32_t>& running, bool searching,
                  FixSource* source);
    ~ComPortThread() override;

    // Counts the thread as running, then starts it.
    bool start(float priority = 0.0f) override;
    // Whether the last port open failed; true until the first open worked.
    bool openFailed() const { return openFailed_.load(); }

protected:
    void run() override;

private:
    // 1 when the port failed to open, 0 otherwise.
    std::int32_t portLoop();
    void pause(std::uint32_t milliseconds);

    PortAttempt& attempt_;
    std::atomic<std::int32_t>& running_;
    bool searching_;
    FixSource* source_;
    std::atomic<bool> openFailed_{true};
};

// Device arrivals would start port threads for ports added later; this
// system has no device notifications, so its run ends at once.
class ComNotificationThread final : public os::Thread {
public:
    explicit ComNotificationThread(ComPortScanner& scanner) : scanner_(scanner) {}
    ~ComNotificationThread() override;

protected:
    void run() override;

private:
    ComPortScanner& scanner_;
};

// The state of one connection.
class ComPortScanner {
public:
    ComPortScanner(app::GpsReceiverSettings& settings, FixSource& source);
    ~ComPortScanner();
    ComPortScanner(const ComPortScanner&) = delete;
    ComPortScanner& operator=(const ComPortScanner&) = delete;

    // Resets the events, clears comStopRequested, loads the enabled
    // protocols and starts a thread for every enabled port 0 to 19.
    void startPortThreads();
    void startPortThread(std::int32_t port);
    // Stops and destroys every port thread and its attempt.
    void stopAll();

    std::uint32_t threadCount() const { return static_cast<std::uint32_t>(threads_.size()); }
    std::int32_t runningCount() const { return running_.load(); }
    os::Event& stopEvent() { return stopEvent_; }
    os::Event& foundEvent() { return foundEvent_; }

private:
    app::GpsReceiverSettings& settings_;
    FixSource& source_;
    os::Event stopEvent_{true, false};
    os::Event foundEvent_{true, false};
    std::vector<const ReceiverProtocol*> protocols_;
    std::vector<std::unique_ptr<PortAttempt>> attempts_;
    std::vector<std::unique_ptr<ComPortThread>> threads_;
    std::atomic<std::int32_t> running_{0};
};

}  // namespace gps
