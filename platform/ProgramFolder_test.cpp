#include "platform/ProgramFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/HostFiles.h"
#include "platform/testing/ScopedEnv.h"
#include "platform/testing/ScratchFolder.h"
#include "platform/testing/WorkIn.h"

namespace platform {
namespace {

using platform::testing::readHostFile;
using platform::testing::WorkIn;
using Scratch = platform::testing::ScratchFolder;
using Env = platform::testing::ScopedEnv;

// The names in a folder, "." and ".." left out.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

mode_t modeOf(const std::string& path) {
    struct stat info {};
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
        // A relative root is taken from the working folder (the scratch
        // folder below); the other variables are not absolute, passed over.
        {"relative/root", "also/relative", home.c_str(), scratch.path() + "/relative/root"},
        {nullptr, "also/relative", home.c_str(), home + "/.local/share/orvalis"},
        {nullptr, nullptr, nullptr, ""},
    };
    WorkIn workIn(scratch.path());
    ASSERT_TRUE(workIn.ok());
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

// A folder that cannot be made is named with the reason: the part of the
// path that is a file, or the folder that may not be written.
TEST(ProgramFolder, AFolderThatCannotBeMadeIsNamedWithTheReason) {
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string file = scratch.path() + "/file";
    writeFile(file, "x");
    const std::string locked = scratch.path() + "/locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
    struct Case {
        std::string folder;
        std::string said;
        bool permissions;  // root passes over the folder's mode
    };
    const Case cases[] = {
        {file, "cannot create the folder " + file + ": a file that is no folder stands in its place", false},
        {file + "/below/deeper",
         "cannot create the folder " + file + ": a file that is no folder stands in its place", false},
        {locked + "/Program", "cannot create the folder " + locked + "/Program: " + std::strerror(EACCES),
         true},
    };
    for (const Case& c : cases) {
        if (c.permissions && geteuid() == 0) continue;
        std::string error;
        EXPECT_FALSE(makeHostFolder(c.folder, error)) << c.folder;
        EXPECT_EQ(error, c.said);
        // The root the program would take there says the same.
        Env root("ORVALIS_ROOT", c.folder.c_str());
        EXPECT_EQ(chooseRootFolder(error), "");
        EXPECT_EQ(error, c.said);
    }
    std::string error = "stale";
    EXPECT_TRUE(makeHostFolder(scratch.path() + "/new/folder", error));
    EXPECT_EQ(error, "");
    chmod(locked.c_str(), 0700);
}

TEST(ProgramFolder, ARootThatIsTheWholeFileSystemOrOpenToOthersIsRefusedWithItsName) {
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string shared = scratch.path() + "/shared";
    const std::string group = scratch.path() + "/group";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(group.c_str(), 0700), 0);
    ASSERT_EQ(chmod(group.c_str(), 0770), 0);
    // Enough ".." to climb from the scratch folder to the top.
    std::string climb;
    for (const char c : scratch.path())
        if (c == '/') climb += "../";
    struct Case {
        std::string root;
        const char* said;
    };
    const Case cases[] = {
        {"/", "file system's root"},
        {"//", "file system's root"},
        {"/.", "file system's root"},
        {"/tmp/..", "file system's root"},
        {climb, "file system's root"},
        {shared, "other users (mode 0777)"},
        {group, "other users (mode 0770)"},
        // A link to the whole file system is no way around it.
        {scratch.path() + "/top", "file system's root"},
    };
    ASSERT_EQ(symlink("/", (scratch.path() + "/top").c_str()), 0);
    WorkIn workIn(scratch.path());
    ASSERT_TRUE(workIn.ok());
    for (const Case& c : cases) {
        Env root("ORVALIS_ROOT", c.root.c_str());
        std::string error;
        EXPECT_EQ(chooseRootFolder(error), "") << c.root;
        EXPECT_NE(error.find(c.said), std::string::npos) << c.root << ": " << error;
        if (c.root.starts_with('/') && c.root.size() > 2) {
            EXPECT_NE(error.find(c.root), std::string::npos) << error;
        }
    }
    // A private folder at the same place is taken.
    ASSERT_EQ(chmod(shared.c_str(), 0700), 0);
    Env root("ORVALIS_ROOT", shared.c_str());
    std::string error;
    EXPECT_EQ(chooseRootFolder(error), shared);
    EXPECT_EQ(error, "");
}

// A path from the command line is the user's: relative to the working
// folder, with its links resolved as the root's are, so that one under the
// root through a link is still seen under it.
TEST(ProgramFolder, ACommandLinePathBecomesAbsoluteWithItsLinksResolved) {
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    char resolved[4096];
    ASSERT_NE(realpath(scratch.path().c_str(), resolved), nullptr);
    const std::string real = resolved;
    ASSERT_TRUE(makeHostFolder(real + "/root/maps"));
    ASSERT_EQ(symlink((real + "/root").c_str(), (real + "/link").c_str()), 0);
    WorkIn work(real + "/root");
    ASSERT_TRUE(work.ok());
    const struct {
        std::string given;
        std::string expected;
    } cases[] = {
        {"maps/x.ym7", real + "/root/maps/x.ym7"},
        {"./maps/../maps/", real + "/root/maps"},
        {"x.ym7", real + "/root/x.ym7"},
        {real + "/link/maps/x.ym7", real + "/root/maps/x.ym7"},
        {real + "/link/missing/deeper/x.ym7", real + "/root/missing/deeper/x.ym7"},
        {"/", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(absoluteHostPath(c.given), c.expected) << c.given;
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
    EXPECT_EQ(readHostFile(to + "/skin.pack"), "package");
    EXPECT_FALSE(exists(to + "/notes.txt"));
    EXPECT_FALSE(exists(to + "/folder.pack"));
    EXPECT_FALSE(exists(to + "/skin.pack.part"));
    // Unchanged: left alone.
    EXPECT_EQ(installFiles(from, to, wanted), 0);

    // The same size but newer: copied again.
    writeFile(from + "/skin.pack", "PACKAGE");
    setModified(from + "/skin.pack", 2000);
    EXPECT_EQ(installFiles(from, to, wanted), 1);
    EXPECT_EQ(readHostFile(to + "/skin.pack"), "PACKAGE");

    // Another size, even when older (an older program put back): copied.
    writeFile(from + "/skin.pack", "old");
    setModified(from + "/skin.pack", 500);
    EXPECT_EQ(installFiles(from, to, wanted), 1);
    EXPECT_EQ(readHostFile(to + "/skin.pack"), "old");

    // Targets that are folders cannot be replaced: each failure is told,
    // names the file, and does not keep the other files from being copied.
    writeFile(from + "/other.pack", "x");
    writeFile(from + "/third.pack", "y");
    writeFile(from + "/fine.pack", "fine");
    ASSERT_EQ(mkdir((to + "/other.pack").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((to + "/third.pack").c_str(), 0700), 0);
    std::vector<std::string> failures;
    EXPECT_EQ(installFiles(from, to, wanted, failures), -1);
    ASSERT_EQ(failures.size(), 2u);
    std::sort(failures.begin(), failures.end());
    EXPECT_NE(failures[0].find(to + "/other.pack"), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find(to + "/third.pack"), std::string::npos) << failures[1];
    EXPECT_EQ(readHostFile(to + "/fine.pack"), "fine");
    // No temporary file is left behind.
    EXPECT_EQ(namesIn(to), (std::vector<std::string>{"fine.pack", "other.pack", "skin.pack", "third.pack"}));

    failures.clear();
    EXPECT_EQ(installFiles(scratch.path() + "/missing", to, wanted, failures), -1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(scratch.path() + "/missing"), std::string::npos) << failures[0];
}

// A copy damaged in place keeps its size and gets a newer time than the
// source's: only its contents tell, and it is replaced on the next start.
// A copy that holds the source's bytes is left alone whatever its time.
TEST(ProgramFolder, AnInstalledCopyThatDiffersInContentsIsReplaced) {
    Scratch scratch;
    const std::string from = scratch.path() + "/bin";
    const std::string to = scratch.path() + "/Program";
    ASSERT_TRUE(makeHostFolder(from));
    ASSERT_TRUE(makeHostFolder(to));
    // Longer than one comparison chunk, so that a difference far in counts.
    std::string package(200000, '\0');
    for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>(i * 7 % 251);
    writeFile(from + "/skin.pack", package);
    setModified(from + "/skin.pack", 1000);
    const auto wanted = [](const std::string& name) { return name.ends_with(".pack"); };
    ASSERT_EQ(installFiles(from, to, wanted), 1);

    const struct {
        const char* name;
        std::size_t at;  // the byte changed in the installed copy
    } damages[] = {{"the first byte", 0}, {"inside the second chunk", 70000}, {"the last byte", 199999}};
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        std::string damaged = package;
        damaged[damage.at] = static_cast<char>(damaged[damage.at] ^ 0x5A);
        writeFile(to + "/skin.pack", damaged);
        setModified(to + "/skin.pack", 5000);
        EXPECT_EQ(installFiles(from, to, wanted), 1);
        EXPECT_EQ(readHostFile(to + "/skin.pack"), package);
    }
    // The same bytes with another time: nothing to do.
    setModified(to + "/skin.pack", 5000);
    EXPECT_EQ(installFiles(from, to, wanted), 0);
    setModified(to + "/skin.pack", 10);
    EXPECT_EQ(installFiles(from, to, wanted), 0);
}

TEST(ProgramFolder, AnInstallNeverWritesThroughALinkNorIntoAFolderOpenToOthers) {
    Scratch scratch;
    const std::string from = scratch.path() + "/bin";
    const std::string to = scratch.path() + "/Program";
    const std::string victim = scratch.path() + "/victim";
    const std::string otherVictim = scratch.path() + "/other-victim";
    ASSERT_TRUE(makeHostFolder(from));
    ASSERT_TRUE(makeHostFolder(to));
    writeFile(from + "/skin.pack", "package");
    writeFile(from + "/sounds.pack", "sounds");
    writeFile(victim, "precious");
    // The same size as its source and newer: seen through the link, it
    // would pass for an installed copy.
    writeFile(otherVictim, "SECRET");
    setModified(from + "/sounds.pack", 1000);
    // Links planted where a writer once put its temporary file, and at a
    // target itself.
    ASSERT_EQ(symlink(victim.c_str(), (to + "/skin.pack.part").c_str()), 0);
    ASSERT_EQ(symlink(otherVictim.c_str(), (to + "/sounds.pack").c_str()), 0);
    const auto wanted = [](const std::string& name) { return name.ends_with(".pack"); };

    EXPECT_EQ(installFiles(from, to, wanted), 2);
    EXPECT_EQ(readHostFile(victim), "precious");
    EXPECT_EQ(readHostFile(otherVictim), "SECRET");
    EXPECT_EQ(readHostFile(to + "/skin.pack"), "package");
    // The link at the target was replaced by the copy, not written through.
    struct stat info {};
    ASSERT_EQ(lstat((to + "/sounds.pack").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(readHostFile(to + "/sounds.pack"), "sounds");

    // A Program folder others may write to is refused, and named.
    const std::string open = scratch.path() + "/Open";
    ASSERT_TRUE(makeHostFolder(open));
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    std::vector<std::string> failures;
    EXPECT_EQ(installFiles(from, open, wanted, failures), -1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(open), std::string::npos) << failures[0];
    EXPECT_EQ(namesIn(open), std::vector<std::string>{});
}

TEST(ProgramFolder, InstancesInstallingAtOnceAlwaysLeaveWholeFiles) {
    Scratch scratch;
    const std::string from = scratch.path() + "/bin";
    const std::string to = scratch.path() + "/Program";
    ASSERT_TRUE(makeHostFolder(from));
    ASSERT_TRUE(makeHostFolder(to));
    const std::vector<std::string> names = {"a.pack", "b.pack"};
    std::vector<std::string> contents;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string text;
        for (int line = 0; line < 20000; ++line)
            text += std::to_string(i) + ":" + std::to_string(line) + "\n";
        writeFile(from + "/" + names[i], text);
        contents.push_back(text);
    }
    const auto wanted = [](const std::string& name) { return name.ends_with(".pack"); };

    // Each round removes the copies so that both writers copy again.
    constexpr int kRounds = 60;
    std::vector<std::string> problems[2];
    const auto instance = [&](int which) {
        for (int round = 0; round < kRounds; ++round) {
            for (const std::string& name : names) unlink((to + "/" + name).c_str());
            std::vector<std::string> failures;
            if (installFiles(from, to, wanted, failures) < 0)
                problems[which].push_back("install failed: " + (failures.empty() ? "" : failures[0]));
            for (std::size_t i = 0; i < names.size(); ++i) {
                // The other writer may just have removed it; what stands
                // there is never partial.
                std::ifstream in(to + "/" + names[i]);
                if (!in.is_open()) continue;
                std::stringstream read;
                read << in.rdbuf();
                const std::string text = read.str();
                if (text != contents[i])
                    problems[which].push_back(names[i] + " holds " + std::to_string(text.size()) + " bytes");
            }
        }
    };
    std::thread first(instance, 0);
    std::thread second(instance, 1);
    first.join();
    second.join();
    for (const auto& found : problems) EXPECT_EQ(found, std::vector<std::string>{});

    EXPECT_GE(installFiles(from, to, wanted), 0);
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(readHostFile(to + "/" + names[i]), contents[i]);
    EXPECT_EQ(namesIn(to), names);
}

// A folder installed whole: a missing target appears with every wanted
// file at once, an existing one gets them beside what it holds, and nothing
// of the work is left beside it.
TEST(InstallFolder, AllWantedFilesArriveAndNothingIsLeftBeside) {
    Scratch scratch;
    const std::string from = scratch.path() + "/bin/atlas";
    ASSERT_TRUE(makeHostFolder(from));
    writeFile(from + "/town.map", "town");
    writeFile(from + "/roads.map", std::string(300000, 'r'));
    writeFile(from + "/town.preview", "not wanted");
    ASSERT_EQ(mkdir((from + "/sub.map").c_str(), 0700), 0);
    const auto wanted = [](const std::string& name) { return name.ends_with(".map"); };
    const std::vector<std::string> installed = {"roads.map", "town.map"};

    const std::string missing = scratch.path() + "/Content/Maps";
    ASSERT_TRUE(makeHostFolder(scratch.path() + "/Content"));
    std::vector<std::string> failures;
    EXPECT_EQ(installFolder(from, missing, wanted, failures), 2);
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(namesIn(missing), installed);
    EXPECT_EQ(modeOf(missing), 0755u);
    EXPECT_EQ(readHostFile(missing + "/roads.map"), std::string(300000, 'r'));
    EXPECT_EQ(namesIn(scratch.path() + "/Content"), std::vector<std::string>{"Maps"});

    const std::string existing = scratch.path() + "/Other/Maps";
    ASSERT_TRUE(makeHostFolder(existing));
    writeFile(existing + "/readme.txt", "the user's");
    EXPECT_EQ(installFolder(from, existing, wanted, failures), 2);
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(namesIn(existing), (std::vector<std::string>{"readme.txt", "roads.map", "town.map"}));
    EXPECT_EQ(readHostFile(existing + "/town.map"), "town");
    EXPECT_EQ(readHostFile(existing + "/readme.txt"), "the user's");
    EXPECT_EQ(namesIn(scratch.path() + "/Other"), std::vector<std::string>{"Maps"});

    // Nothing wanted: nothing made.
    const std::string none = scratch.path() + "/None/Maps";
    ASSERT_TRUE(makeHostFolder(scratch.path() + "/None"));
    const auto nothing = [](const std::string&) { return false; };
    EXPECT_EQ(installFolder(from, none, nothing, failures), 0);
    EXPECT_EQ(namesIn(scratch.path() + "/None"), std::vector<std::string>{});
}

// An install that fails part of the way, while copying or while moving the
// copies in, leaves the target as it was: no file of the install in it, no
// entry of its own replaced, and nothing beside it.
TEST(InstallFolder, AFailurePartOfTheWayLeavesTheTargetAsItWas) {
    struct Case {
        const char* name;
        // Makes the target's parent and what the target holds before.
        std::function<void(const std::string& to)> prepare;
        // Runs the install; its result.
        std::function<int(const std::string& from, const std::string& to, std::vector<std::string>& failures)>
            install;
        const char* said;  // a part of the failure line
    };
    const auto wanted = [](const std::string& name) { return name.ends_with(".map"); };
    const auto plain = [wanted](const std::string& from, const std::string& to,
                                std::vector<std::string>& failures) {
        return installFolder(from, to, wanted, failures);
    };
    const Case cases[] = {
        {"a name the target holds already",
         [](const std::string& to) {
             makeHostFolder(to);
             writeFile(to + "/b.map", "the user's own");
         },
         plain, "exists already"},
        {"a target open to other users",
         [](const std::string& to) {
             makeHostFolder(to);
             chmod(to.c_str(), 0777);
         },
         plain, "may be written by other users"},
        // The copy runs out of room half-way: the larger file cannot be
        // written (even by root), the smaller one can.
        {"a copy that cannot be written",
         [](const std::string& to) { makeHostFolder(to.substr(0, to.rfind('/'))); },
         [wanted](const std::string& from, const std::string& to, std::vector<std::string>&) {
             const pid_t child = fork();
             if (child == 0) {
                 std::signal(SIGXFSZ, SIG_IGN);
                 const struct rlimit limit = {65536, 65536};
                 setrlimit(RLIMIT_FSIZE, &limit);
                 std::vector<std::string> failures;
                 const int result = installFolder(from, to, wanted, failures);
                 _exit(result == -1 && failures.size() == 1 && failures[0].find("c.map") != std::string::npos
                           ? 0
                           : 1);
             }
             int status = 0;
             waitpid(child, &status, 0);
             return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? -1 : 99;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        const std::string from = scratch.path() + "/bin/atlas";
        ASSERT_TRUE(makeHostFolder(from));
        for (const char* name : {"a.map", "b.map", "d.map"}) writeFile(from + "/" + name, name);
        writeFile(from + "/c.map", std::string(200000, 'c'));
        const std::string parent = scratch.path() + "/Content";
        const std::string to = parent + "/Maps";
        c.prepare(to);
        const std::vector<std::string> before = namesIn(parent);
        const std::vector<std::string> held = namesIn(to);

        std::vector<std::string> failures;
        EXPECT_EQ(c.install(from, to, failures), -1);
        if (c.said != nullptr) {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_NE(failures[0].find(c.said), std::string::npos) << failures[0];
            EXPECT_NE(failures[0].find(to), std::string::npos) << failures[0];
        }
        EXPECT_EQ(namesIn(parent), before);
        EXPECT_EQ(namesIn(to), held);
        if (exists(to + "/b.map")) {
            EXPECT_EQ(readHostFile(to + "/b.map"), "the user's own");
        }
    }
}

}  // namespace
}  // namespace platform
