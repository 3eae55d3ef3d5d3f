#include "platform/UrlOpener.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/testing/HostFiles.h"
#include "platform/testing/ScopedEnv.h"

namespace platform {
namespace {

using platform::testing::readHostFile;

// A stand-in for the desktop's opener that writes its argument count and
// arguments to a file (renamed into place, so a reader never sees half).
class FakeHandler : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(mkdtemp(folder_), nullptr);
        script_ = std::string(folder_) + "/opener";
        out_ = std::string(folder_) + "/args";
        std::ofstream(script_) << "#!/bin/sh\n{ echo \"$#\"; printf '[%s]\\n' \"$@\"; } > \"" << out_
                               << ".tmp\" && mv \"" << out_ << ".tmp\" \"" << out_ << "\"\n";
        ASSERT_EQ(chmod(script_.c_str(), 0700), 0);
    }
    void TearDown() override {
        unlink(out_.c_str());
        unlink(script_.c_str());
        unlink((std::string(folder_) + "/pwned").c_str());
        rmdir(folder_);
    }
    // What the handler was given, once it has written it (bounded wait).
    std::string waitForArguments() {
        for (int i = 0; i < 1000 && access(out_.c_str(), F_OK) != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return readHostFile(out_);
    }

    char folder_[32] = "/tmp/orvalis-url-XXXXXX";
    std::string script_;
    std::string out_;
};

TEST_F(FakeHandler, TheUrlArrivesAsOneArgumentWhateverItHolds) {
    const std::string pwned = std::string(folder_) + "/pwned";
    const std::string url = "https://example.org/a b?q='x'&r=\"y\";touch " + pwned + ";$(touch " + pwned +
                            ")`touch " + pwned + "`";
    ProgramUrlOpener opener(script_);
    ASSERT_TRUE(opener.open(url));
    EXPECT_EQ(waitForArguments(), "1\n[" + url + "]\n");
    EXPECT_NE(access(pwned.c_str(), F_OK), 0) << "a shell ran the link";
}

TEST_F(FakeHandler, WhatCouldNeverBeALinkIsRefusedAndNothingStarts) {
    ProgramUrlOpener opener(script_);
    for (const std::string& url : {std::string(), std::string("--help"), std::string("-a http://x"),
                                   std::string("http://x\nrm"), std::string("http://x\x7f")}) {
        EXPECT_FALSE(opener.open(url)) << url;
    }
    EXPECT_NE(access(out_.c_str(), F_OK), 0);
}

// A handler counts as there only when it could be started: by its path, or
// by its name in one of PATH's folders; a file that may not be run is none.
TEST_F(FakeHandler, AHandlerIsThereWhenItsProgramCanBeRun) {
    const std::string plain = std::string(folder_) + "/plain";
    std::ofstream(plain) << "not a program\n";
    const std::string folder(folder_);
    struct Case {
        const char* name;
        std::string program;
        std::string path;
        bool available;
    };
    const Case cases[] = {
        {"by path", script_, "/nonexistent", true},
        {"by name in the second folder", "opener", "/nonexistent:" + folder, true},
        {"by name, not on the path", "opener", "/nonexistent", false},
        {"missing path", folder + "/none", folder, false},
        {"not executable", plain, folder, false},
        {"not executable, by name", "plain", folder, false},
        {"no name", "", folder, false},
    };
    for (const Case& c : cases) {
        platform::testing::ScopedEnv path("PATH", c.path.c_str());
        EXPECT_EQ(ProgramUrlOpener(c.program).isAvailable(), c.available) << c.name;
    }
    unlink(plain.c_str());
}

TEST(UrlOpener, AMissingProgramIsAFailureNotASuccess) {
    ProgramUrlOpener opener("/nonexistent/orvalis-opener");
    EXPECT_FALSE(opener.open("https://example.org/"));
    ProgramUrlOpener nameless("");
    EXPECT_FALSE(nameless.open("https://example.org/"));
}

}  // namespace
}  // namespace platform
