#include "platform/Process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace platform {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Process, ExecutablePathIsThisProgram) {
    const std::string path = executablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    EXPECT_NE(path.find("platform_tests"), std::string::npos) << path;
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
        "-c", "{ printf '[%s]\\n' \"$@\"; if [ -e \"$1\" ]; then echo leaked; fi; } > \"$0\"", out, leaked,
        "b c", "", "\"quoted\" it's", "  -sandbox  "};
    const int pid = spawnProcess("/bin/sh", arguments);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(out), "[" + leaked + "]\n[b c]\n[]\n[\"quoted\" it's]\n[  -sandbox  ]\n");

    close(pipeFds[0]);
    close(pipeFds[1]);
    unlink(out.c_str());
    rmdir(folder);
}

TEST(Process, MissingProgramIsReported) {
    EXPECT_EQ(spawnProcess("/nonexistent/orvalis-helper", {}), -1);
    EXPECT_EQ(spawnProcess("", {"x"}), -1);
}

}  // namespace
}  // namespace platform
