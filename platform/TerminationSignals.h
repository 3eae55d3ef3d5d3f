// The requests to end the program that arrive as signals (SIGTERM from the
// session or a service manager, SIGINT from a terminal).  A handler that
// runs inside the interrupted thread may call nearly nothing, so the program
// blocks both signals before it starts any thread, and one watcher thread
// takes them with a signal descriptor and hands each one to ordinary code.
#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace platform {

class TerminationSignals {
public:
    using Callback = std::function<void(int signal)>;

    // Blocks SIGTERM and SIGINT in the calling thread; threads it starts
    // afterwards inherit the mask.  Call it in main before any thread
    // exists, or a thread that still takes the signals ends the process by
    // their default action.  False when the mask could not be set.
    static bool block();
    // Lets SIGTERM and SIGINT through again in the calling thread: their
    // default action ends the process.  For a program whose watcher could
    // not start, which would otherwise ignore them for good.
    static bool unblock();
    // Ends the process by the signal's default action, as though it had
    // never been blocked (a second request while a quit hangs).
    [[noreturn]] static void endBySignal(int signal);
    // The signals watched: SIGTERM and SIGINT.
    static sigset_t signalSet();

    // Starts the watcher thread; callback runs on it once for every signal
    // taken, with the signal's number.  The signals must be blocked
    // already (block), else they never reach the watcher.
    explicit TerminationSignals(Callback callback);
    // Stops and joins the watcher; no callback runs afterwards.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the descriptors could not be made: nothing is watched.
    bool watching() const { return thread_.joinable(); }

private:
    void run();

    Callback callback_;
    int signalFd_ = -1;
    int stopFd_ = -1;
    std::thread thread_;
};

}  // namespace platform
