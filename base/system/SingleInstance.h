// The single-instance guard: a named lock held for the whole run, which tells
// a second start that the program already runs, and which restarts the
// program when it is torn down after a restart was asked for.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace os {

class SingleInstance {
public:
    // Every copy of the program locks this same name.
    static const char16_t MutexName[];
    // The system's code for "the object already existed".
    static constexpr std::uint32_t AlreadyExists = 183;

    // The process's guard, built on first use and torn down at exit; it
    // also installs the fatal-error exit hook that tears it down.
    static SingleInstance& instance();

    // A guard on the lock in hostFolder (null: $XDG_RUNTIME_DIR, else the
    // data folder).  The process keeps one, instance(); tests make more.
    explicit SingleInstance(const char* hostFolder = nullptr);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when the lock could not be made: the program must not start.
    bool hasMutex() const;
    // Why the lock could not be made (empty when it was).
    const std::string& failure() const { return failure_; }
    // Another instance held the lock when this guard was made.
    bool isAlreadyRunning() const { return alreadyRunning_; }

    // Asks for a restart with these start-up arguments once the guard is
    // torn down.
    void requestRestart(const Vector<String>& arguments);
    bool isRestartRequested() const { return restartRequested_; }
    const Vector<String>& restartArguments() const { return restartArguments_; }

    // Releases the lock and then, when asked for, starts the program again,
    // so that the new instance finds no running one.  Only the first call
    // does anything (the fatal-error exit and the exit destructor both call
    // it).
    void destroy();

    // The program a restart starts; by default this process's executable.
    // Tests put a helper in its place.
    void setRestartExecutable(const String& hostPath) { restartExecutable_ = hostPath; }

private:
    struct LockHolder {
        int lock;  // -1: none
    };

    void restart();

    std::atomic<LockHolder*> holder_{nullptr};
    bool restartRequested_ = false;
    bool alreadyRunning_ = false;
    std::string failure_;
    Vector<String> restartArguments_;
    String restartExecutable_;
};

}  // namespace os
