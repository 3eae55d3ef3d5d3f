// The program's main, apart from the allocator choice that must sit in the
// executable's own unit.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace program {

class Subsystems;

// The exit status of a start refused for its command line (an unknown
// option, one without its argument) or its settings (ORVALIS_SCREEN).
constexpr int kUsageError = 2;

// Answers --help and --version, refuses an unknown option, an option
// without its argument and a screen no skin serves, blocks
// the termination signals before any thread starts, makes the device root,
// installs the program's files into its Program folder, and runs the window
// layer with the navigator; the exit code (3 when a fault or exception
// ended the navigator's run or escaped the set-up, the navigator's own for a
// start that failed).  An exception that ended the run is named on standard
// error, with how far the run got when that is known.
// With neither a display nor a video driver asked for, it chooses SDL's
// offscreen driver and says so; the questions of such a run go to the
// terminal, whose reads a termination signal cuts short.
int runProgram(int argc, char** argv);
// The same with other subsystems behind the navigator (the tests' recording
// subsystems); makeSubsystems runs on the application thread.
using SubsystemsFactory = std::function<std::unique_ptr<Subsystems>()>;
int runProgram(int argc, char** argv, const SubsystemsFactory& makeSubsystems);

// What a termination signal does while the run goes on.  The first one
// asks for the quit, which saves everything; one that follows within the
// grace period is the user's impatience (a second Ctrl+C, a service
// manager sending two) and waits for that quit.  Only a repeat after the
// grace period ends the process by the signal's default action: the quit
// may hang, and the user must still be able to stop the program.  One
// thread (the signal watcher) uses an object.
class RepeatedQuitSignals {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kGracePeriod = std::chrono::seconds(5);

    explicit RepeatedQuitSignals(Clock::duration grace = kGracePeriod) : grace_(grace) {}

    // A signal at now; firstRequest tells whether it was the one that
    // asked for the quit (false: a quit was requested already).  True when
    // the process is to end by the signal.
    bool endsProcess(bool firstRequest, Clock::time_point now);

private:
    Clock::duration grace_;
    std::optional<Clock::time_point> first_;
};

// Whether the file of that name is one the build places beside the
// executable, which start-up copies into the Program folder.
bool isProgramFile(const std::string& name);

}  // namespace program
