#include "base/system/SingleInstance.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "base/system/FatalError.h"
#include "base/testing/TempFolder.h"
#include "platform/InstanceChannel.h"

namespace os {
namespace {

std::string utf8Name() {
    std::string s;
    for (const char16_t* p = SingleInstance::MutexName; *p; ++p) s += static_cast<char>(*p);
    return s;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Vector<String> strings(std::initializer_list<const char16_t*> items) {
    Vector<String> v;
    for (const char16_t* s : items) v.pushBack(String(s));
    return v;
}

// A folder for the lock, with a helper program that a restart starts: it
// writes its argument count, its arguments one per line in brackets, and
// whether the instance lock was free when it ran, to "out" beside itself.
class InstanceFolder : public ::testing::Test {
protected:
    void SetUp() override {
        lock_ = folder_ + "/" + utf8Name() + ".lock";
        helper_ = folder_ + "/helper.sh";
        std::ofstream script(helper_);
        script << "#!/bin/sh\n"
                  "out=\"$(dirname \"$0\")/out\"\n"
                  "{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done;\n"
                  "  if flock -n '"
               << lock_
               << "' true; then echo free; else echo held; fi; } > \"$out.tmp\"\n"
                  "mv \"$out.tmp\" \"$out\"\n";
        script.close();
        ASSERT_EQ(chmod(helper_.c_str(), 0700), 0);
    }
    std::string out() const { return readFile(folder_ + "/out"); }

    testing::TempFolder temp_{"guard"};
    std::string folder_ = temp_.path();
    std::string lock_;
    std::string helper_;
};

TEST_F(InstanceFolder, SecondGuardFindsTheFirstRunning) {
    SingleInstance first(folder_.c_str());
    EXPECT_TRUE(first.hasMutex());
    EXPECT_FALSE(first.isAlreadyRunning());
    EXPECT_EQ(access(lock_.c_str(), F_OK), 0) << "the lock is named by the fixed GUID";
    {
        SingleInstance second(folder_.c_str());
        EXPECT_TRUE(second.hasMutex());
        EXPECT_TRUE(second.isAlreadyRunning());
    }
    first.destroy();
    EXPECT_FALSE(first.hasMutex());
    SingleInstance third(folder_.c_str());
    EXPECT_FALSE(third.isAlreadyRunning());
}

TEST_F(InstanceFolder, NoLockNoMutex) {
    SingleInstance guard((folder_ + "/missing").c_str());
    EXPECT_FALSE(guard.hasMutex());
    EXPECT_FALSE(guard.isAlreadyRunning());
    guard.destroy();
}

TEST(SingleInstanceName, IsOneFixedGuidInBraces) {
    EXPECT_EQ(utf8Name(), "{EC81C8FC-1DF3-413B-AD57-0A11F928758B}");
    EXPECT_EQ(utf8Name().size(), 38u);
}

// Two starts at once: exactly one becomes the running instance, and the other
// hands its request over and ends.
TEST_F(InstanceFolder, TwoProcessesAtOnceOneRunsTheOtherHandsOver) {
    const std::string socket = folder_ + "/" + utf8Name() + ".sock";
    int go[2], report[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(report), 0);
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        if (children[i] != 0) continue;
        close(go[1]);
        char c;
        (void)!read(go[0], &c, 1);  // both start when the pipe closes
        SingleInstance guard(folder_.c_str());
        std::string line;
        if (!guard.hasMutex()) {
            line = "E\n";
        } else if (guard.isAlreadyRunning()) {
            const std::string request = "open map" + std::to_string(i) + ".ym3";
            line = (platform::sendToInstance(socket, request, 30000) ? "F:" : "E:") + request + "\n";
        } else {
            platform::InstanceChannel channel;
            std::string received;
            if (channel.listen(socket) &&
                channel.receive(received, 30000) == platform::InstanceChannel::Received)
                line = "R:" + received + "\n";
            else
                line = "E\n";
        }
        guard.destroy();
        (void)!write(report[1], line.data(), line.size());
        _exit(0);
    }
    close(go[0]);
    close(go[1]);
    close(report[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string all;
    char buffer[256];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
        all.append(buffer, static_cast<size_t>(n));
    close(report[0]);

    std::istringstream lines(all);
    std::string line, running, forwarded;
    int runningCount = 0, forwardedCount = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("R:", 0) == 0) ++runningCount, running = line.substr(2);
        if (line.rfind("F:", 0) == 0) ++forwardedCount, forwarded = line.substr(2);
    }
    EXPECT_EQ(runningCount, 1) << all;
    EXPECT_EQ(forwardedCount, 1) << all;
    EXPECT_EQ(running, forwarded) << "the running instance got the other's request";
}

// Runs body in a child process and returns its exit code (-1 when it did not
// exit normally), so that process-wide effects stay out of the test program.
template <class F>
int inChild(F body) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) _exit(body());
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// No child of the calling process is left after the one reaped.
int reapOneAndCountTheRest() {
    int status = 0;
    if (wait(&status) < 0) return -1;
    return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD ? 0 : 1;
}

TEST_F(InstanceFolder, RestartPassesEachArgumentWholeAfterTheLockIsReleased) {
    struct Case {
        std::initializer_list<const char16_t*> arguments;
        std::string expected;
    } cases[] = {
        {{}, "0\nfree\n"},
        {{u"a", u"b c"}, "2\n[a]\n[b c]\nfree\n"},
        // Joined by blanks, these would come back as new options.
        {{u"-personalDir", u"\\Storage Card\\My Maps -sandbox", u" x "},
         "3\n[-personalDir]\n"
         "[\\Storage Card\\My Maps -sandbox]\n[ x ]\nfree\n"},
        {{u"-Language=0409", u"\u00e9t\u00e9"}, "2\n[-Language=0409]\n[\u00e9t\u00e9]\nfree\n"},
    };
    for (const Case& c : cases) {
        unlink((folder_ + "/out").c_str());
        // Twice destroyed (the fatal-error exit, then the exit destructor),
        // the guard starts the program exactly once.
        const int result = inChild([&] {
            SingleInstance guard(folder_.c_str());
            if (!guard.hasMutex() || guard.isAlreadyRunning()) return 10;
            guard.setRestartExecutable(String::format(u"%s", helper_.c_str()));
            guard.requestRestart(strings(c.arguments));
            guard.destroy();
            guard.destroy();
            return reapOneAndCountTheRest();
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out(), c.expected);
    }
}

TEST_F(InstanceFolder, NoRestartWithoutARequest) {
    const int result = inChild([&] {
        SingleInstance guard(folder_.c_str());
        guard.setRestartExecutable(String::format(u"%s", helper_.c_str()));
        guard.destroy();
        int status;
        return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

TEST_F(InstanceFolder, FatalErrorTearsDownTheProcessGuard) {
    // The middle process adopts the restarted program when the failing one
    // ends, so it can wait for it.
    const int result = inChild([&] {
        if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 20;
        const pid_t failing = fork();
        if (failing < 0) return 21;
        if (failing == 0) {
            setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
            SingleInstance& guard = SingleInstance::instance();
            if (!guard.hasMutex() || guard.isAlreadyRunning()) _exit(22);
            guard.setRestartExecutable(String::format(u"%s", helper_.c_str()));
            guard.requestRestart(strings({u"after", u"fatal error"}));
            fatalError(5);
        }
        int status = 0;
        if (waitpid(failing, &status, 0) != failing) return 23;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 3) return 24;
        return reapOneAndCountTheRest();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out(), "2\n[after]\n[fatal error]\nfree\n");
}

}  // namespace
}  // namespace os
