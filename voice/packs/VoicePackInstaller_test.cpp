// Downloads and installations of voice packs over the scripted server: the
// pack folder takes the archive's name, replaces an installed copy and a
// leftover temporary folder, and a stop, a failed move, a bad name or a
// wrong size installs nothing and loses nothing.
#include "voice/packs/VoicePackInstaller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <chrono>
#include <string>
#include <thread>

#include "app/online/ConnectionPermission.h"
#include "app/testing/FreshSettings.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/ScriptedHttpServer.h"
#include "net/testing/UsableNetwork.h"

namespace voice {
namespace {

// A file with its missing parent folders.
void installerPut(const os::testing::TempDeviceRoot& root, const std::string& relative,
                  const std::string& bytes) {
    // The path is on the host, under the temporary root, so files are laid out without going
    // through the code under test.
    const std::filesystem::path path(root.hostOf(relative));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

using net::testing::Reply;

os::String textOf(const std::string& value) { return os::fromUtf8(value.data(), value.size()); }
std::string utf8Text(const os::String& value) { return os::toUtf8String(value); }

// The pattern repeats after 253 bytes, as 13 and 253 share no factor. It is thus out of step with
// the installer's 256-byte copy block, and a lost or repeated block changes the content. It starts
// 0, 13, 26, and byte 20 wraps to 7.
std::string archiveBytes(std::size_t n) {
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>(i * 13 % 253);
    return bytes;
}

// An installer whose last move fails, as on a full or failing card.
class FailingMoveInstaller final : public VoicePackInstaller {
public:
    using VoicePackInstaller::VoicePackInstaller;
    // The worker has to end here: once this destructor is done, moveFolder() would resolve to the
    // base version, which really moves the folder.
    ~FailingMoveInstaller() override { stopWorker(); }

protected:
    // Fails without touching the disk, at the point where the archive is copied and the old
    // folders are already set aside.
    bool moveFolder(const os::Path&, const os::Path&) override { return false; }
};

// Gives each test fresh settings, a usable network, a scripted server and an empty "Voices"
// folder. Members are destroyed in reverse order, so scoped, which refers to lookup, has to stay
// declared after it.
class VoicePackInstallerTest : public ::testing::Test {
protected:
    VoicePackInstallerTest() {
        app::testing::freshSettings();
        app::ConnectionStatus::install(&network);
        lookup.answer("127.0.0.1", {{127, 0, 0, 1}});
        root.makeFolder("Voices");
    }
    ~VoicePackInstallerTest() override {
        // The status holds a pointer to the network member, so it is cleared before that member is
        // destroyed.
        app::ConnectionStatus::install(nullptr);
        app::testing::dropSettings();
    }
    os::String url(const std::string& path) const { return textOf(server.url(path)); }

    os::testing::FakeApplication application;
    net::testing::UsableNetwork network;
    net::testing::FakeLookup lookup;
    net::testing::ScopedResolver scoped{lookup};
    net::testing::ScriptedHttpServer server;
    os::testing::TempDeviceRoot root;
    const os::Path voices{u"\\Voices"};
};

TEST_F(VoicePackInstallerTest, TheArchiveBecomesThePackFolderWithOrWithoutExtension) {
    const std::string body = archiveBytes(3000);
    // Both paths yield the same folder name and share one root, so the second pass also replaces
    // the folder the first one installed.
    for (const char* path : {"/packs/0419~Anna.zip", "/packs/0419~Anna"}) {
        SCOPED_TRACE(path);
        server.on(path, Reply::chunked(200, body, {1000, 300}));
        VoicePackInstaller installer(url(path), voices, os::String(), 3000);
        // Called directly, execute() runs on the test's own thread, so the results can be checked
        // at once without waiting for a message.
        ASSERT_EQ(installer.execute(nullptr), net::WebServiceRequest::kSucceeded)
            << utf8Text(installer.errorText());
        EXPECT_FALSE(installer.hasFailed());
        EXPECT_EQ(utf8Text(installer.result()), "0419~Anna");
        EXPECT_EQ(root.readFile("Voices/0419~Anna/voices.zip"), body);
        EXPECT_FALSE(root.existsOnHost("Voices/0419~Anna.zip"));
        EXPECT_FALSE(root.existsOnHost("Voices/0419~Anna.tmp"));
        // The last progress remains after the run. The total is 3000 even though the reply is
        // chunked.
        const VoicePackProgress progress = installer.progress();
        EXPECT_EQ(progress.state, VoicePackInstaller::kInstalling);
        EXPECT_EQ(progress.done, 3000u);
        EXPECT_EQ(progress.total, 3000u);
    }
}

TEST_F(VoicePackInstallerTest, AnInstalledCopyAndALeftoverTemporaryAreReplaced) {
    // A file name the new pack does not have: its absence afterwards shows that the folder was
    // replaced and not merged into.
    installerPut(root, "Voices/0419~Anna/old.spx", "old");
    installerPut(root, "Voices/0419~Anna.tmp/junk", "junk");
    installerPut(root, "Other/0419~Anna (SPX)/voices.zip", "older");
    installerPut(root, "wav/0419~Anna/builtin.wav", "built in");
    const std::string body = archiveBytes(500);
    server.on("/0419~Anna.zip", Reply::text(200, body));

    // The old folder differs from the target, so this run sets two folders aside, deletes both at
    // the end and clears the leftover temporary one first.
    VoicePackInstaller update(url("/0419~Anna.zip"), voices, os::String(u"\\Other\\0419~Anna (SPX)"), 500);
    ASSERT_EQ(update.execute(nullptr), net::WebServiceRequest::kSucceeded) << utf8Text(update.errorText());
    EXPECT_EQ(root.readFile("Voices/0419~Anna/voices.zip"), body);
    EXPECT_FALSE(root.existsOnHost("Voices/0419~Anna/old.spx"));
    EXPECT_FALSE(root.existsOnHost("Voices/0419~Anna.tmp"));
    EXPECT_FALSE(root.existsOnHost("Other/0419~Anna (SPX)"));
    EXPECT_FALSE(root.existsOnHost("Voices/0419~Anna.old"));

    // Updating a built-in pack names no old folder: the built-in one stays.
    VoicePackInstaller builtIn(url("/0419~Anna.zip"), voices, os::String(), 500);
    ASSERT_EQ(builtIn.execute(nullptr), net::WebServiceRequest::kSucceeded);
    EXPECT_EQ(root.readFile("wav/0419~Anna/builtin.wav"), "built in");
}

// Both the target and a copy elsewhere are aside when the move fails, so this covers putBack()
// with two entries.
TEST_F(VoicePackInstallerTest, AFailedMoveKeepsTheInstalledPackAndLeavesNothingBehind) {
    installerPut(root, "Voices/0419~Anna/voices.zip", "installed");
    installerPut(root, "Other/0419~Anna (SPX)/voices.zip", "elsewhere");
    server.on("/0419~Anna.zip", Reply::text(200, archiveBytes(100)));
    FailingMoveInstaller installer(url("/0419~Anna.zip"), voices, os::String(u"\\Other\\0419~Anna (SPX)"),
                                   100);
    // The result of a run whose handleResponse() returned false, here because install() threw.
    EXPECT_EQ(installer.execute(nullptr), net::WebServiceRequest::kResponseRefused);
    EXPECT_TRUE(installer.hasFailed());
    EXPECT_EQ(utf8Text(installer.errorText()), "Could not rename temp dir to target dir");
    EXPECT_TRUE(installer.result().isEmpty());
    EXPECT_EQ(root.readFile("Voices/0419~Anna/voices.zip"), "installed");
    EXPECT_EQ(root.readFile("Other/0419~Anna (SPX)/voices.zip"), "elsewhere");
    // The first is cleared by the scoped remover, the other two vanish because they are renamed
    // back.
    for (const char* left : {"Voices/0419~Anna.tmp", "Voices/0419~Anna.old", "Other/0419~Anna (SPX).old"})
        EXPECT_FALSE(root.existsOnHost(left)) << left;
}

// Three ways to be refused with 100 bytes expected: 99 fit the body limit but fail the final size
// comparison, 101 exceed the limit, and the 404 is turned down by its status before any file is
// opened.
TEST_F(VoicePackInstallerTest, AnArchiveOfAnotherSizeOrARefusalInstallsNothing) {
    server.on("/short/0419~Anna.zip", Reply::text(200, archiveBytes(99)));
    server.on("/long/0419~Anna.zip", Reply::text(200, archiveBytes(101)));
    server.on("/gone/0419~Anna.zip", Reply::text(404, "nothing"));
    for (const char* path : {"/short/0419~Anna.zip", "/long/0419~Anna.zip", "/gone/0419~Anna.zip"}) {
        SCOPED_TRACE(path);
        VoicePackInstaller installer(url(path), voices, os::String(), 100);
        EXPECT_NE(installer.execute(nullptr), net::WebServiceRequest::kSucceeded);
        EXPECT_TRUE(installer.hasFailed());
        // None of these is a stop, so each must leave a text.
        EXPECT_FALSE(installer.errorText().isEmpty());
        EXPECT_FALSE(root.existsOnHost("Voices/0419~Anna"));
        EXPECT_FALSE(root.existsOnHost("Voices/0419~Anna.zip"));
        EXPECT_FALSE(root.existsOnHost("Voices/0419~Anna.tmp"));
    }
}

TEST_F(VoicePackInstallerTest, AStopDuringTheBodyRemovesThePartialArchive) {
    installerPut(root, "Voices/0419~Anna/voices.zip", "installed");
    // Promises 5000 bytes while only 1024 follow, so the worker is left waiting in the middle of
    // the body. Those 1024 bytes are four copy blocks, which makes the expected progress exact.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n";
    server.on("/0419~Anna.zip", Reply::raw(head + archiveBytes(1024)).pause(30000));
    auto installer = std::make_unique<VoicePackInstaller>(url("/0419~Anna.zip"), voices, os::String(), 5000);
    const std::int32_t message = 0x7123;
    // Unlike the other tests this one needs the worker thread, since the stop has to come from
    // outside the running download.
    ASSERT_TRUE(installer->start(message));
    // Bounded: the server sends the first 1024 bytes at once.
    for (int i = 0; i < 2000 && installer->progress().done < 1024; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const VoicePackProgress progress = installer->progress();
    EXPECT_EQ(progress.state, VoicePackInstaller::kReceiving);
    EXPECT_EQ(progress.done, 1024u);
    EXPECT_EQ(progress.total, 5000u);
    // The destructor stops the worker and waits for it, so the file checks below cannot race with
    // the clean-up.
    installer.reset();
    EXPECT_FALSE(root.existsOnHost("Voices/0419~Anna.zip"));
    EXPECT_FALSE(root.existsOnHost("Voices/0419~Anna.tmp"));
    EXPECT_EQ(root.readFile("Voices/0419~Anna/voices.zip"), "installed");
    // The message is posted for a stopped run too, and can still be found after the installer is
    // gone.
    EXPECT_TRUE(application.waitForPosts(message));
}

TEST(VoicePackInstallerNameTest, OnlyPlainFolderNamesComeFromTheUrl) {
    // One character over the limit, so it must be refused; substr(1) in the cases below drops it
    // to exactly 128, which is still accepted.
    const std::string longName(VoicePackInstaller::kMaxPackNameLength + 1, 'a');
    struct Case {
        std::string url;
        const char* name;
    };
    // An empty name means refusal. The expected pointer into longName stays valid because that
    // string outlives the table.
    const Case cases[] = {
        {"http://h/packs/0419~Anna.zip", "0419~Anna"},
        {"http://h/packs/0419~Anna", "0419~Anna"},
        {"http://h/packs/0419~Anna.zip?key=1", "0419~Anna"},
        {"http://h/packs/a.b.zip", "a.b"},
        {"http://h/packs/", ""},
        {"http://h/packs/.zip", ""},
        {"http://h/packs/...zip", ""},
        {"http://h/packs/a*b.zip", ""},
        {"http://h/packs/a\\..\\b.zip", "b"},
        {"http://h/packs/a..b.zip", ""},
        {"http://h/" + longName + ".zip", ""},
        {"http://h/" + longName.substr(1) + ".zip", longName.c_str() + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(utf8Text(VoicePackInstaller::packNameOf(textOf(c.url))), c.name);
    }
}

}  // namespace
}  // namespace voice
