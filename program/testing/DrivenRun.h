// The program as a user starts it: runProgram with the program's own
// subsystems, headless on SDL's offscreen driver at 800 x 480, with a
// driver thread beside it that waits for the main window, plays a script
// (asking the application thread what it needs to know) and then ends the
// run as a termination signal would.  The run takes the process's signals,
// SDL and device root, so a test runs it in a child process of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "base/system/Functor.h"

namespace program::testing {

constexpr std::int32_t kRunWidth = 800;
constexpr std::int32_t kRunHeight = 480;
// The scene's levels the run's settings set, other than the neutral 50.
constexpr std::int64_t kRunContrast = 70;
constexpr std::int64_t kRunBrightness = 30;
// A sanitizer build on a software renderer starts slowly.
constexpr std::chrono::seconds kPatience{120};

// What went wrong in the child, told on its stderr (which the parent shows
// when the exit code is not 0).
struct Verdict {
    int failures = 0;
    void check(bool ok, const std::string& what);
};

// Gives up the whole child at once: work still queued on the application
// thread refers to the driver's locals.
[[noreturn]] void giveUp(const std::string& what);

class Work final : public os::Functor {
public:
    explicit Work(std::function<void()> body) : body_(std::move(body)) {}
    void invoke(std::int32_t, std::intptr_t) override { body_(); }

private:
    std::function<void()> body_;
};

// Runs the work on the application thread and returns once it has run.
void onApplication(const std::function<void()>& work, const char* what);
// Asks the application thread until the condition holds.
void waitOnApplication(const std::function<bool()>& condition, const char* what);

// The whole program over the skin package and two towns in the content's
// maps folder (indexed and opened by the start), with the script played on the
// driver thread once the start-up is over (the map window on top, the
// splash gone); afterRun, when given, runs once runProgram has returned.
// The exit code counts the failures (and tells of a run that did not end
// well).
int runDriven(const char* skinPackage, const std::function<void(Verdict&)>& script,
              const std::function<void(Verdict&)>& afterRun = {});

}  // namespace program::testing
