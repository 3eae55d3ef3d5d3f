#include "program/ProgramSetup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/system/Exception.h"
#include "base/testing/TempFolder.h"
#include "platform/testing/SdlInjection.h"
#include "program/StartupParts.h"
#include "program/testing/RecordingParts.h"

namespace program {
namespace {

int ignoreCrashReport(const os::String&, std::uintptr_t) { return 0; }

// The program with parts whose first start-up step throws; returns only
// when the failure did not end the process.
int runFailingProgram(bool fault) {
    static testing::Log log;
    char name[] = "orvalis";
    char* argv[] = {name, nullptr};
    return runProgram(1, argv, [fault] {
        auto parts = std::make_unique<testing::RecordingParts>(log);
        parts->setRunHook(Step::RegisterGauges, [fault](std::intptr_t) {
            if (fault) {
                os::ExceptionRecord record;
                record.code = 0xC0000005u;
                throw os::ESEH(0, record, 0, &ignoreCrashReport);
            }
            throw os::Exception(u"failed");
        });
        return parts;
    });
}

// The whole program, started in a child of its own, whose start-up throws
// out of the navigator's run: the navigator must still be there for its
// terminate path, and the process ends with exit code 3, not 0.
TEST(ProgramExit, AFailureInTheStartUpEndsTheProcessWithCode3) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool fault : {true, false}) {
        SCOPED_TRACE(fault ? "fault" : "program exception");
        os::testing::TempFolder root{"program-root"};
        os::testing::TempFolder runtime{"program-runtime"};
        EXPECT_EXIT(
            {
                setenv("ORVALIS_ROOT", root.path().c_str(), 1);
                setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
                platform::testing::useHeadlessVideo();
                std::exit(runFailingProgram(fault) == 3 ? 4 : 5);
            },
            ::testing::ExitedWithCode(3), "");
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
    for (const char* other : {"orvalis", "program_tests", "", "Orvalis.ys2.bak", "License Agreement (xx).txt"})
        EXPECT_FALSE(isProgramFile(other)) << other;
}

}  // namespace
}  // namespace program
