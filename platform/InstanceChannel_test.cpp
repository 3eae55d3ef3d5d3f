#include "platform/InstanceChannel.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/FileSystem.h"

namespace platform {
namespace {

class InstanceFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/orvalis-instance-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
    }
    void TearDown() override {
        for (const char* name : {"/x.lock", "/x.sock", "/plain"}) unlink((folder_ + name).c_str());
        rmdir(folder_.c_str());
    }
    std::string path(const char* name) const { return folder_ + "/" + name; }

    std::string folder_;
};

TEST_F(InstanceFolder, FolderFromTheRuntimeDirectoryElseTheDataFolder) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string keep = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", (folder_ + "/").c_str(), 1);
    EXPECT_EQ(instanceFolder(), folder_);
    // A relative folder is nobody's runtime directory.
    setenv("XDG_RUNTIME_DIR", "relative", 1);
    std::string root = deviceRoot();
    while (!root.empty() && root.back() == '/') root.pop_back();
    EXPECT_EQ(instanceFolder(), root);
    if (saved)
        setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(InstanceFolder, SecondLockReportsAlreadyExistsUntilTheFirstCloses) {
    std::uint32_t error = 1;
    const int first = openInstanceLock(path("x.lock"), error);
    ASSERT_GE(first, 0);
    EXPECT_EQ(error, 0u);
    const int second = openInstanceLock(path("x.lock"), error);
    ASSERT_GE(second, 0);
    EXPECT_EQ(error, 183u);
    struct stat st;
    ASSERT_EQ(stat(path("x.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    closeInstanceLock(second);
    closeInstanceLock(first);
    const int third = openInstanceLock(path("x.lock"), error);
    EXPECT_GE(third, 0);
    EXPECT_EQ(error, 0u);
    closeInstanceLock(third);

    // A link planted at the lock's name is not followed.
    ASSERT_EQ(unlink(path("x.lock").c_str()), 0);
    ASSERT_EQ(symlink(path("plain").c_str(), path("x.lock").c_str()), 0);
    EXPECT_EQ(openInstanceLock(path("x.lock"), error), -1);
    EXPECT_NE(access(path("plain").c_str(), F_OK), 0);
}

TEST_F(InstanceFolder, MessagesRoundTripAndOversizedOnesAreRefused) {
    InstanceChannel channel;
    std::string message;
    EXPECT_EQ(channel.receive(message, 0), InstanceChannel::Failed);
    ASSERT_TRUE(channel.listen(path("x.sock")));
    struct stat st;
    ASSERT_EQ(stat(path("x.sock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(channel.receive(message, 0), InstanceChannel::TimedOut);

    const std::string request(
        "-Language\0"
        "0409 \xC3\xA9",
        15);
    ASSERT_TRUE(sendToInstance(path("x.sock"), request, 5000));
    EXPECT_EQ(channel.receive(message, -1), InstanceChannel::Received);
    EXPECT_EQ(message, request);

    ASSERT_TRUE(sendToInstance(path("x.sock"), std::string(), 5000));
    EXPECT_EQ(channel.receive(message, -1), InstanceChannel::Received);
    EXPECT_EQ(message, "");

    EXPECT_FALSE(sendToInstance(path("x.sock"), std::string(InstanceChannel::MaxMessage + 1, 'x'), 5000));
    // A peer that claims more than the limit is dropped unread.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path("x.sock").c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const unsigned char huge[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    ASSERT_EQ(write(fd, huge, 4), 4);
    EXPECT_EQ(channel.receive(message, -1), InstanceChannel::Refused);
    EXPECT_EQ(message, "");
    close(fd);

    channel.close();
    EXPECT_NE(access(path("x.sock").c_str(), F_OK), 0);
    EXPECT_FALSE(sendToInstance(path("x.sock"), "late", 0));
}

// A receive without a time limit still ends when the channel is
// interrupted, whether it waits for a connection or for the message of a
// peer that stalls after part of it; every later one ends at once, until the
// channel listens again.
TEST_F(InstanceFolder, AnInterruptEndsAReceiveThatWaitsWithoutLimit) {
    for (const bool stalledPeer : {false, true}) {
        SCOPED_TRACE(stalledPeer ? "a stalled peer" : "no peer");
        InstanceChannel channel;
        channel.interrupt();  // not listening: nothing to end, nothing kept
        ASSERT_TRUE(channel.listen(path("x.sock")));
        int peer = -1;
        if (stalledPeer) {
            peer = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, path("x.sock").c_str());
            ASSERT_EQ(connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ASSERT_EQ(write(peer, "\x05\x00", 2), 2);
        }
        InstanceChannel::Result result = InstanceChannel::Received;
        std::string message = "old";
        std::thread receiver([&] { result = channel.receive(message, -1); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        channel.interrupt();
        receiver.join();
        EXPECT_EQ(result, InstanceChannel::Interrupted);
        EXPECT_EQ(message, "");
        EXPECT_EQ(channel.receive(message, -1), InstanceChannel::Interrupted);
        if (peer >= 0) close(peer);

        ASSERT_TRUE(channel.listen(path("x.sock")));
        EXPECT_EQ(channel.receive(message, 0), InstanceChannel::TimedOut);
        ASSERT_TRUE(sendToInstance(path("x.sock"), "after", 5000));
        EXPECT_EQ(channel.receive(message, -1), InstanceChannel::Received);
        EXPECT_EQ(message, "after");
    }
}

// An instance that hangs listens but never accepts: once its backlog is
// full a sender must give up instead of blocking in connect.
TEST_F(InstanceFolder, SenderGivesUpWhenTheInstanceStopsAccepting) {
    InstanceChannel channel;
    ASSERT_TRUE(channel.listen(path("x.sock")));
    int delivered = 0;
    bool gaveUp = false;
    for (int i = 0; i < 64 && !gaveUp; ++i) {
        if (sendToInstance(path("x.sock"), "request", 20))
            ++delivered;
        else
            gaveUp = true;
    }
    EXPECT_TRUE(gaveUp);
    EXPECT_GT(delivered, 0);
    // What got in before is still there to be read.
    std::string message;
    EXPECT_EQ(channel.receive(message, -1), InstanceChannel::Received);
    EXPECT_EQ(message, "request");
}

TEST_F(InstanceFolder, ListenReplacesAStaleSocketButNoOtherFile) {
    {
        InstanceChannel stale;
        ASSERT_TRUE(stale.listen(path("x.sock")));
        // Left behind as by an instance that crashed.
        const std::string keep = path("x.sock");
        ASSERT_EQ(link(keep.c_str(), path("plain").c_str()), 0);
    }
    ASSERT_EQ(rename(path("plain").c_str(), path("x.sock").c_str()), 0);
    InstanceChannel channel;
    EXPECT_TRUE(channel.listen(path("x.sock")));
    channel.close();

    FILE* f = fopen(path("plain").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_FALSE(channel.listen(path("plain")));
    EXPECT_EQ(access(path("plain").c_str(), F_OK), 0);
}

TEST_F(InstanceFolder, PeerOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
    InstanceChannel channel;
    ASSERT_TRUE(channel.listen(path("x.sock")));
    // Open the way on purpose, so that only the credential check stands.
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    ASSERT_EQ(chmod(path("x.sock").c_str(), 0666), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        _exit(sendToInstance(path("x.sock"), "from another user", 5000) ? 0 : 1);
    }
    std::string message;
    EXPECT_EQ(channel.receive(message, -1), InstanceChannel::Refused);
    EXPECT_EQ(message, "");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "could not become another user";
}

}  // namespace
}  // namespace platform
