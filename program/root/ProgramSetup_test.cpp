#include "program/root/ProgramSetup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "base/system/Exception.h"
#include "base/testing/TempFolder.h"
#include "platform/testing/SdlInjection.h"
#include "program/root/Subsystems.h"
#include "program/testing/RecordingSubsystems.h"

namespace program {
namespace {

int ignoreCrashReport(const os::String&, std::uintptr_t) { return 0; }

// The program with subsystems whose first start-up step throws; returns only
// when the failure did not end the process.
int runFailingProgram(bool fault) {
    static testing::Log log;
    char name[] = "orvalis";
    char* argv[] = {name, nullptr};
    return runProgram(1, argv, [fault] {
        auto subsystems = std::make_unique<testing::RecordingSubsystems>(log);
        subsystems->setRunHook(Step::RegisterGauges, [fault](std::intptr_t) {
            if (fault) {
                os::ExceptionRecord record;
                record.code = 0xC0000005u;
                throw os::ESEH(0, record, 0, &ignoreCrashReport);
            }
            throw os::Exception(u"failed");
        });
        return subsystems;
    });
}

// The device root and runtime folder of a death test's child.  The
// threadsafe style runs the whole test again in the child, which then ends
// past every destructor: folders it made would stay behind.  So the parent
// makes them and names them to the child in the environment, and removes
// them when the child has ended.
class ChildFolders {
public:
    ChildFolders() {
        const char* root = std::getenv(kRoot);
        const char* runtime = std::getenv(kRuntime);
        if (root && runtime) {
            root_ = root;
            runtime_ = runtime;
            return;
        }
        made_.emplace_back("program-root");
        made_.emplace_back("program-runtime");
        root_ = made_[0].path();
        runtime_ = made_[1].path();
        setenv(kRoot, root_.c_str(), 1);
        setenv(kRuntime, runtime_.c_str(), 1);
    }
    ~ChildFolders() {
        if (!made_.empty()) {
            unsetenv(kRoot);
            unsetenv(kRuntime);
        }
    }
    ChildFolders(const ChildFolders&) = delete;
    ChildFolders& operator=(const ChildFolders&) = delete;

    const std::string& root() const { return root_; }
    const std::string& runtime() const { return runtime_; }

private:
    static constexpr const char* kRoot = "ORVALIS_TEST_CHILD_ROOT";
    static constexpr const char* kRuntime = "ORVALIS_TEST_CHILD_RUNTIME";
    std::deque<os::testing::TempFolder> made_;
    std::string root_;
    std::string runtime_;
};

// The whole program, started in a child of its own, whose start-up throws
// out of the navigator's run: the navigator must still be there for its
// terminate path, and the process ends with exit code 3, not 0.
TEST(ProgramExit, AFailureInTheStartUpEndsTheProcessWithCode3) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool fault : {true, false}) {
        SCOPED_TRACE(fault ? "fault" : "program exception");
        const ChildFolders folders;
        EXPECT_EXIT(
            {
                setenv("ORVALIS_ROOT", folders.root().c_str(), 1);
                setenv("XDG_RUNTIME_DIR", folders.runtime().c_str(), 1);
                platform::testing::useHeadlessVideo();
                std::exit(runFailingProgram(fault) == 3 ? 4 : 5);
            },
            ::testing::ExitedWithCode(3), "");
    }
}

// How a start fails in the cases below: by what its subsystems throw at a step,
// or already while they are made.
struct StartFailure {
    const char* name;
    bool makingSubsystemsFails;
    Step step;
    std::function<void()> fail;
    const char* line;  // a POSIX extended expression for what is said
};

int runProgramThatFails(const StartFailure& failure, const std::string& root) {
    // The default skin in place, so that the start gets past its stages.
    setenv("ORVALIS_SCREEN", "800x480", 1);
    std::filesystem::create_directories(std::filesystem::path(root) / "Program");
    std::filesystem::copy_file(ORVALIS_DEFAULT_SKIN, std::filesystem::path(root) / "Program" / "Orvalis.ys2");
    static testing::Log log;
    char name[] = "orvalis";
    char* argv[] = {name, nullptr};
    return runProgram(1, argv, [&failure]() -> std::unique_ptr<Subsystems> {
        if (failure.makingSubsystemsFails) failure.fail();
        auto subsystems = std::make_unique<testing::RecordingSubsystems>(log);
        subsystems->setRunHook(failure.step, [&failure](std::intptr_t) { failure.fail(); });
        return subsystems;
    });
}

// Whatever ends a start by escaping it, the process ends with exit code 3
// and one line on standard error that says what it was and how far the
// start got: an exception before the first stage or after one, a fault, an
// exception of the standard library, and one out of subsystems that could not
// even be made (before any application existed).
TEST(ProgramExit, AFailedStartSaysWhatFailedAndWhereOnStandardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const StartFailure cases[] = {
        {"an exception before the first stage", false, Step::RegisterGauges,
         [] { throw os::IOException(u"no card in the slot"); },
         "orvalis: the program stopped during the start, before its first stage: "
         "no card in the slot \\(os::IOException\\)\n"},
        {"a fault after a stage", false, Step::CreateMapRenderer,
         [] {
             os::ExceptionRecord record;
             record.code = 0xC0000005u;
             record.address = 0x1234;
             throw os::ESEH(0, record, 0, &ignoreCrashReport);
         },
         "orvalis: the program stopped during the start, after its stage \"main window\": "
         "hardware exception 0xC0000005 at 0x1234\n"},
        {"an exception of the standard library", false, Step::RegisterGauges,
         [] { throw std::runtime_error("no room for the cache"); },
         ": no room for the cache \\(std::runtime_error\\)\n"},
        {"subsystems that cannot be made", true, Step::RegisterGauges,
         [] { throw os::Exception(u"no subsystems"); },
         "orvalis: the program stopped: no subsystems \\(os::Exception\\)\n"},
    };
    for (const StartFailure& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildFolders folders;
        EXPECT_EXIT(
            {
                setenv("ORVALIS_ROOT", folders.root().c_str(), 1);
                setenv("XDG_RUNTIME_DIR", folders.runtime().c_str(), 1);
                platform::testing::useHeadlessVideo();
                std::exit(runProgramThatFails(c, folders.root()));
            },
            ::testing::ExitedWithCode(3), c.line);
    }
}

// The program started with the given ORVALIS_ROOT (null: unset) and
// XDG_DATA_HOME (null: as it is), after putting files where the folders
// file and withProgramFile + "/Program" would belong.
int runWithDataFolders(const char* root, const char* dataHome, const std::string& file,
                       const std::string& withProgramFile, const std::string& runtime) {
    std::filesystem::create_directories(withProgramFile);
    std::ofstream(file) << "x";
    std::ofstream(withProgramFile + "/Program") << "x";
    if (root) {
        setenv("ORVALIS_ROOT", root, 1);
    } else {
        unsetenv("ORVALIS_ROOT");
    }
    if (dataHome) setenv("XDG_DATA_HOME", dataHome, 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    platform::testing::useHeadlessVideo();
    char name[] = "orvalis";
    char* argv[] = {name, nullptr};
    return runProgram(1, argv, [] { return std::unique_ptr<Subsystems>(); });
}

// A data folder that cannot be made ends the start at once with a line
// that names the folder and the reason; the hint to name another folder in
// ORVALIS_ROOT is given only to a user who has not named one.
TEST(ProgramExit, ADataFolderThatCannotBeMadeIsNamedWithTheReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ChildFolders folders;
    const std::string file = folders.root() + "/file";
    const std::string withProgramFile = folders.root() + "/root";
    struct Case {
        const char* name;
        const char* root;      // ORVALIS_ROOT, or null
        const char* dataHome;  // XDG_DATA_HOME
        std::string line;      // a POSIX extended expression for what is said
    };
    const Case cases[] = {
        {"a file as the root", file.c_str(), nullptr,
         "^orvalis: cannot create the folder " + file + ": a file that is no folder stands in its place\n$"},
        {"a file as the program folder", withProgramFile.c_str(), nullptr,
         "^orvalis: cannot create the folder " + withProgramFile +
             "/Program: a file that is no folder stands in its place\n$"},
        {"a file as the data home", nullptr, file.c_str(),
         "^orvalis: cannot create the folder " + file +
             ": a file that is no folder stands in its place \\(set ORVALIS_ROOT to another folder for the "
             "program's data\\)\n$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(std::exit(
                        runWithDataFolders(c.root, c.dataHome, file, withProgramFile, folders.runtime())),
                    ::testing::ExitedWithCode(1), c.line);
    }
}

// Every file the build places beside the executable is one that start-up
// installs: the skin package and each file of files/.
TEST(ProgramFiles, EveryPlacedFileIsInstalled) {
    EXPECT_TRUE(isProgramFile(std::filesystem::path(ORVALIS_DEFAULT_SKIN).filename().string()));
    int shipped = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ORVALIS_PROGRAM_FILES_SOURCE)) {
        ++shipped;
        EXPECT_TRUE(isProgramFile(entry.path().filename().string())) << entry.path();
    }
    EXPECT_GT(shipped, 0);
    for (const char* other :
         {"orvalis", "program_tests", "", "Orvalis.ys2.bak", "License Agreement (xx).txt"})
        EXPECT_FALSE(isProgramFile(other)) << other;
}

// A second signal soon after the first waits for the quit under way, which
// saves the settings; only one that comes when the quit has had its grace
// period ends the process by the signal.
TEST(QuitSignals, ARepeatEndsTheProcessOnlyAfterTheGracePeriod) {
    using namespace std::chrono_literals;
    using Clock = RepeatedQuitSignals::Clock;
    const Clock::time_point t0{1000s};
    struct Signal {
        bool first;
        Clock::duration at;
        bool ends;
    };
    struct Case {
        const char* name;
        std::vector<Signal> signals;
    };
    const Case cases[] = {
        {"one", {{true, 0s, false}}},
        {"two 10 ms apart", {{true, 0s, false}, {false, 10ms, false}}},
        {"many within the period", {{true, 0s, false}, {false, 1s, false}, {false, 4999ms, false}}},
        {"a repeat at the end of the period", {{true, 0s, false}, {false, 2s, false}, {false, 5s, true}}},
        {"a repeat long after", {{true, 0s, false}, {false, 60s, true}}},
        // The period counts from the first request, not from the last repeat.
        {"repeats do not extend it", {{true, 0s, false}, {false, 4s, false}, {false, 6s, true}}},
        {"a repeat without a first seen", {{false, 0s, false}, {false, 5s, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RepeatedQuitSignals repeats;
        for (const Signal& signal : c.signals)
            EXPECT_EQ(repeats.endsProcess(signal.first, t0 + signal.at), signal.ends)
                << "at " << std::chrono::duration_cast<std::chrono::milliseconds>(signal.at).count() << " ms";
    }
}

// The whole program, whose start-up is sent two SIGTERMs 10 ms apart.
int runSignalledProgram() {
    static testing::Log log;
    char name[] = "orvalis";
    char* argv[] = {name, nullptr};
    return runProgram(1, argv, [] {
        auto subsystems = std::make_unique<testing::RecordingSubsystems>(log);
        subsystems->setRunHook(Step::RegisterGauges, [](std::intptr_t) {
            using namespace std::chrono_literals;
            kill(getpid(), SIGTERM);
            std::this_thread::sleep_for(10ms);
            kill(getpid(), SIGTERM);
            // Time for the watcher to take the second one.
            std::this_thread::sleep_for(200ms);
        });
        return subsystems;
    });
}

// The whole program given two SIGTERMs 10 ms apart while it starts: the
// second must not end it by the signal's default action (exit 143, nothing
// saved); the first one's quit ends the run normally.
TEST(QuitSignals, TwoQuickTerminationSignalsEndTheProgramNormally) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ChildFolders folders;
    EXPECT_EXIT(
        {
            setenv("ORVALIS_ROOT", folders.root().c_str(), 1);
            setenv("XDG_RUNTIME_DIR", folders.runtime().c_str(), 1);
            platform::testing::useHeadlessVideo();
            const int code = runSignalledProgram();
            std::exit(code == 0 ? 0 : 10 + code);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace program
