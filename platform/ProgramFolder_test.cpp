#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace platform {
namespace {

// A fresh temporary folder, removed with everything in it.
class Scratch {
public:
    Scratch() {
        std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/pfXXXXXX";
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~Scratch() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Sets or unsets an environment variable for one scope.
class Env {
public:
    Env(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Env() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

mode_t modeOf(const std::string& path) {
    struct stat info{};
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

void setModified(const std::string& path, time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

TEST(ProgramFolder, TheRootComesFromTheFirstUsableVariableAndIsCreatedPrivate) {
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string own = scratch.path() + "/own/root";
    const std::string ownWithSlash = own + "/";
    const std::string data = scratch.path() + "/data";
    const std::string home = scratch.path() + "/home";
    struct Case {
        const char* root;
        const char* dataHome;
        const char* homeFolder;
        std::string expected;
    };
    const Case cases[] = {
        {own.c_str(), data.c_str(), home.c_str(), own},
        // A trailing slash is dropped.
        {ownWithSlash.c_str(), nullptr, nullptr, own},
        {nullptr, data.c_str(), home.c_str(), data + "/orvalis"},
        // A relative value is passed over.
        {"relative", "also/relative", home.c_str(), home + "/.local/share/orvalis"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        const std::string rootCopy = c.root ? c.root : "";
        Env root("ORVALIS_ROOT", c.root ? rootCopy.c_str() : nullptr);
        Env dataHome("XDG_DATA_HOME", c.dataHome);
        Env homeFolder("HOME", c.homeFolder);
        const std::string chosen = chooseRootFolder();
        EXPECT_EQ(chosen, c.expected) << rootCopy;
        if (!c.expected.empty()) {
            EXPECT_TRUE(exists(c.expected));
            EXPECT_EQ(modeOf(c.expected), 0700u);
        }
    }
    // A file in the way is no folder.
    writeFile(scratch.path() + "/file", "x");
    EXPECT_FALSE(makeHostFolder(scratch.path() + "/file"));
    EXPECT_FALSE(makeHostFolder(scratch.path() + "/file/below"));
}

TEST(ProgramFolder, OnlyWantedFilesAreCopiedAndOnlyWhenMissingOlderOrOfOtherSize) {
    Scratch scratch;
    const std::string from = scratch.path() + "/bin";
    const std::string to = scratch.path() + "/Program";
    ASSERT_TRUE(makeHostFolder(from));
    ASSERT_TRUE(makeHostFolder(to));
    writeFile(from + "/skin.pack", "package");
    writeFile(from + "/notes.txt", "not wanted");
    ASSERT_EQ(mkdir((from + "/folder.pack").c_str(), 0700), 0);
    setModified(from + "/skin.pack", 1000);
    const auto wanted = [](const std::string& name) { return name.size() > 5 && name.ends_with(".pack"); };

    // Missing: copied, with the source's time; a folder is never copied.
    EXPECT_EQ(installFiles(from, to, wanted), 1);
    EXPECT_EQ(readFile(to + "/skin.pack"), "package");
    EXPECT_FALSE(exists(to + "/notes.txt"));
    EXPECT_FALSE(exists(to + "/folder.pack"));
    EXPECT_FALSE(exists(to + "/skin.pack.part"));
    // Unchanged: left alone.
    EXPECT_EQ(installFiles(from, to, wanted), 0);

    // The same size but newer: copied again.
    writeFile(from + "/skin.pack", "PACKAGE");
    setModified(from + "/skin.pack", 2000);
    EXPECT_EQ(installFiles(from, to, wanted), 1);
    EXPECT_EQ(readFile(to + "/skin.pack"), "PACKAGE");

    // Another size, even when older (an older program put back): copied.
    writeFile(from + "/skin.pack", "old");
    setModified(from + "/skin.pack", 500);
    EXPECT_EQ(installFiles(from, to, wanted), 1);
    EXPECT_EQ(readFile(to + "/skin.pack"), "old");

    // A target that is a folder cannot be replaced: the failure is told.
    writeFile(from + "/other.pack", "x");
    ASSERT_EQ(mkdir((to + "/other.pack").c_str(), 0700), 0);
    EXPECT_EQ(installFiles(from, to, wanted), -1);
    EXPECT_FALSE(exists(to + "/other.pack.part"));

    EXPECT_EQ(installFiles(scratch.path() + "/missing", to, wanted), -1);
}

}  // namespace
}  // namespace platform
