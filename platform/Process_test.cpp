#include "platform/Process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/HostFiles.h"

namespace platform {
namespace {

using platform::testing::readHostFile;

TEST(Process, ExecutablePathIsThisProgram) {
    const std::string path = executablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    EXPECT_NE(path.find("platform_tests"), std::string::npos) << path;
}

// Run twice: by the test runner, which starts a copy of this program; and,
// inside that copy (ORVALIS_EXE_PROBE set), where an upgrade renames a new
// file over the running program before its path is asked for.
TEST(Process, ExecutablePathAfterTheProgramWasReplaced) {
    if (const char* probe = getenv("ORVALIS_EXE_PROBE")) {
        const std::string self = executablePath();
        ASSERT_FALSE(self.empty());
        {
            std::ofstream replacement(self + ".new");
            replacement << "#!/bin/sh\n";
        }
        ASSERT_EQ(chmod((self + ".new").c_str(), 0700), 0);
        ASSERT_EQ(rename((self + ".new").c_str(), self.c_str()), 0);
        std::ofstream(probe) << executablePath();
        return;
    }
    char folder[] = "/tmp/orvalis-exe-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string copy = std::string(folder) + "/orvalis";
    const std::string out = std::string(folder) + "/out";
    {
        std::ifstream from("/proc/self/exe", std::ios::binary);
        std::ofstream to(copy, std::ios::binary);
        to << from.rdbuf();
    }
    ASSERT_EQ(chmod(copy.c_str(), 0700), 0);

    setenv("ORVALIS_EXE_PROBE", out.c_str(), 1);
    const int pid = spawnProcess(copy, {"--gtest_filter=Process.ExecutablePathAfterTheProgramWasReplaced"});
    unsetenv("ORVALIS_EXE_PROBE");
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The restart starts the program that now stands at the path.
    EXPECT_EQ(readHostFile(out), copy);

    unlink(out.c_str());
    unlink(copy.c_str());
    rmdir(folder);
}

TEST(Process, ArgumentsArriveOneByOneAndNoDescriptorLeaks) {
    char folder[] = "/tmp/orvalis-spawn-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string out = std::string(folder) + "/out";

    // A descriptor without close-on-exec, as a lock or a log file might be.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const std::string leaked = "/proc/self/fd/" + std::to_string(pipeFds[0]);

    const std::vector<std::string> arguments = {
        "-c",
        "{ printf '[%s]\\n' \"$@\"; if [ -e \"$1\" ]; then echo leaked; fi; } > \"$0\"",
        out,
        leaked,
        "b c",
        "",
        "\"quoted\" it's",
        "  -sandbox  "};
    const int pid = spawnProcess("/bin/sh", arguments);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readHostFile(out), "[" + leaked + "]\n[b c]\n[]\n[\"quoted\" it's]\n[  -sandbox  ]\n");

    close(pipeFds[0]);
    close(pipeFds[1]);
    unlink(out.c_str());
    rmdir(folder);
}

// The mask of a status line of /proc/<pid>/status ("SigBlk:\t0000...").
unsigned long long statusMask(const std::string& status, const std::string& field) {
    const std::size_t at = status.find(field + ":");
    if (at == std::string::npos) return ~0ull;
    return std::stoull(status.substr(at + field.size() + 1), nullptr, 16);
}

TEST(Process, AChildNeitherInheritsBlockedNorIgnoredTerminationSignals) {
    // As the program runs: SIGTERM and SIGINT blocked for its watcher, and
    // here SIGINT ignored as well, as under a shell's background job.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigset_t oldMask;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &oldMask), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction oldInt {};
    ASSERT_EQ(sigaction(SIGINT, &ignore, &oldInt), 0);

    char folder[] = "/tmp/orvalis-mask-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string out = std::string(folder) + "/status";
    // The shell becomes cat (exec), which keeps the mask and the ignored
    // signals it was started with, and reads its own status: the shell's
    // status read from a forked cat would show the signals a shell blocks
    // for a moment around each fork.
    const int shown = spawnProcess("/bin/sh", {"-c", "exec cat /proc/self/status > \"$0\"", out});
    // A child told to end by SIGTERM must end.
    const int sleeper = spawnProcess("/bin/sleep", {"600"});

    ASSERT_EQ(sigaction(SIGINT, &oldInt, nullptr), 0);
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &oldMask, nullptr), 0);

    ASSERT_GT(shown, 0);
    int status = 0;
    ASSERT_EQ(waitpid(shown, &status, 0), shown);
    const std::string text = readHostFile(out);
    const unsigned long long bits = (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1));
    EXPECT_EQ(statusMask(text, "SigBlk") & bits, 0u) << text;
    EXPECT_EQ(statusMask(text, "SigIgn") & bits, 0u) << text;

    ASSERT_GT(sleeper, 0);
    ASSERT_EQ(kill(sleeper, SIGTERM), 0);
    // The wait only guards against a child that ignored the signal: that
    // one is killed outright instead of stalling the test for ten minutes.
    int reaped = 0;
    for (int tries = 0; tries < 3000 && reaped == 0; ++tries) {
        reaped = waitpid(sleeper, &status, WNOHANG);
        if (reaped == 0) usleep(10000);
    }
    if (reaped == 0) {
        kill(sleeper, SIGKILL);
        waitpid(sleeper, &status, 0);
        FAIL() << "the child did not end on SIGTERM within 30 s";
    }
    ASSERT_EQ(reaped, sleeper);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;

    unlink(out.c_str());
    rmdir(folder);
}

TEST(Process, MissingProgramIsReported) {
    EXPECT_EQ(spawnProcess("/nonexistent/orvalis-helper", {}), -1);
    EXPECT_EQ(spawnProcess("", {"x"}), -1);
}

}  // namespace
}  // namespace platform
