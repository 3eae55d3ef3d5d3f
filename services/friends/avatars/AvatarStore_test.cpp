// The avatar store against a loopback HTTP server that serves PNGs written by
// the test; the clock is the test's, and the test thread is the application
// thread that delivers the store's events.
#include "services/friends/avatars/AvatarStore.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/online/ConnectionPermission.h"
#include "app/testing/FreshSettings.h"
#include "base/files/File.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "graphics/testing/PngWriter.h"
#include "net/requests/EndpointTable.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/ScriptedHttpServer.h"
#include "net/testing/UsableNetwork.h"
#include "services/friends/avatars/AvatarImages.h"

namespace services {
namespace {

using net::testing::Reply;

// Bounds pumpUntil, so an event that does not come fails its test after 20 seconds and does not
// hang the run.
constexpr auto kPatience = std::chrono::seconds(20);
// Unix time at which the test clock starts. Tests give times as offsets from it and so meet limits
// such as 300 seconds or a week exactly, without waiting.
constexpr std::uint32_t kStart = 1800000000;

// Fills each row with its own row number, three bytes a pixel, so pictures of different heights
// differ in content as well as in size.
std::string pngOf(std::uint32_t width, std::uint32_t height) {
    graphics::testing::PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colorType = 2;
    for (std::uint32_t y = 0; y < height; ++y)
        picture.rows.push_back(std::vector<std::uint8_t>(width * 3, static_cast<std::uint8_t>(y)));
    const std::vector<std::uint8_t> bytes = graphics::testing::writePng(picture);
    return std::string(bytes.begin(), bytes.end());
}

// The reference CRC-32 (reflected, 0xEDB88320), bit by bit.
std::uint32_t crc32Of(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // The cast keeps a byte from 0x80 up from being sign-extended: 0xE9 must enter as
        // 0x000000E9, not as 0xFFFFFFE9, which would also change the upper 24 bits.
        crc ^= static_cast<std::uint8_t>(c);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in for set bits alone, without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Shifts give the low byte first on a host of either byte order: 0x1a2b becomes 2b 1a 00 00. The
// string holds four characters, zeros included.
std::string le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

// "CRC2", the payload, then the CRC of both.
std::string framed(const std::string& payload) {
    const std::string body = "CRC2" + payload;
    return body + le32(crc32Of(body));
}

// Three words an entry, in the order size, key, time. Two entries make 39 bytes: 4 of tag, 3 of
// signature, 4 of count, 24 of entries and 4 of CRC.
std::string usageFile(const std::vector<std::array<std::uint32_t, 3>>& entries) {
    std::string payload = "AC1" + le32(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [size, key, time] : entries) payload += le32(size) + le32(key) + le32(time);
    return framed(payload);
}

os::String text(const std::string& utf8) { return os::fromUtf8(utf8.data(), utf8.size()); }

// Keeps the URLs in the order of delivery, duplicates included, so its length is the number of
// downloads reported. It needs no lock because the events arrive on the test thread.
class Journal final : public AvatarStoreListener {
public:
    void onAvatarDownloaded(const os::String& url) override { urls.push_back(os::toUtf8String(url)); }
    std::vector<std::string> urls;
};

class AvatarStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        app::ConnectionStatus::install(&network);
        lookup.answer("127.0.0.1", {{127, 0, 0, 1}});
        root.makeFolder("Avatars");
        std::vector<std::string> problems;
        // The port is the one the server got for this run, so the line can only be built here. It
        // makes this scheme, host and port the avatar endpoint that URLs are checked against.
        endpoints.read("avatars http 127.0.0.1 " + std::to_string(server.port()) + "\n", problems);
        ASSERT_TRUE(problems.empty());
    }
    void TearDown() override {
        if (store) store->removeListener(&journal);
        // The store goes before the server and the network status that its downloads use. Some
        // tests have let it go already, hence the check above.
        store.reset();
        server.stop();
        app::ConnectionStatus::install(nullptr);
        app::testing::freshSettings();
    }

    // Building the store reads the usage file and cleans the folder, so a test must place its
    // files before this call. The new store is built before an old one is released, so tests that
    // open twice call store.reset() first.
    void open(std::int32_t baseWidth = 48) {
        AvatarStoreParts parts;
        parts.folder = os::Path(u"\\Avatars");
        parts.endpoints = &endpoints;
        parts.baseWidth = [baseWidth] { return baseWidth; };
        // Reads seconds anew at each call, so a test moves time by assigning to it. It is atomic,
        // so the clock may be asked from another thread.
        parts.clock = [this] { return os::DateTime::fromUnixTime(seconds.load()); };
        store = std::make_unique<AvatarStore>(parts);
        store->addListener(&journal);
    }

    // Delivers before it looks at the condition, since events wait until this thread takes them;
    // sleeping alone would bring none. The condition is tried at least once, and false means the
    // time ran out.
    bool pumpUntil(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            application.deliver();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Waits until the download of that file has ended (its mark is 0 again).
    bool settled(std::uint32_t key, std::uint16_t size) {
        // Tells that the download ended, not that it succeeded. Ask for the avatar first: a known
        // file with no download has mark 0 already, and one with mark -1 would wait until the time
        // is up.
        return pumpUntil([&] { return store->markOf(store->filePath(key, size)) == 0; });
    }

    // The URL as a friend's record would give it to the store; the size and format parameters seen
    // in the server's routes are added by the store when it asks.
    std::string avatarUrl(const std::string& query = "u=7") { return server.url("/avatar?" + query); }
    // The key in hex without leading zeros, the size in decimal: 0x1a2b and 64 give
    // "Avatars/1a2b_64.png". The longest name takes 26 characters and its end mark, so 40 is
    // enough.
    std::string fileOf(std::uint32_t key, std::uint16_t size) {
        char name[40];
        std::snprintf(name, sizeof name, "Avatars/%x_%hu.png", key, size);
        return name;
    }
    std::string pathText(std::uint32_t key, std::uint16_t size) {
        return os::toUtf8String(store->filePath(key, size).text());
    }

    os::testing::FakeApplication application;
    net::testing::UsableNetwork network;
    net::testing::FakeLookup lookup;
    // Built from lookup, so it must stay declared after it; members are then also destroyed in the
    // opposite order.
    net::testing::ScopedResolver resolver{lookup};
    os::testing::TempDeviceRoot root;
    net::testing::ScriptedHttpServer server;
    net::EndpointTable endpoints;
    std::atomic<std::uint32_t> seconds{kStart};
    Journal journal;
    std::unique_ptr<AvatarStore> store;
};

TEST_F(AvatarStoreTest, TheKeyIsTheCrcOfTheUrlsUtf16LittleEndianBytes) {
    open();
    const std::string url = "http://h/\xC3\xA9";  // the last character is U+00E9
    const std::uint32_t key = store->registerAvatarUrl(text(url));
    // The length is given because the literal holds zero bytes: ten UTF-16 units make 20 bytes.
    // The last character is C3 A9 in UTF-8 but E9 00 here, so a CRC over the UTF-8 text would not
    // match.
    EXPECT_EQ(crc32Of(std::string("h\0t\0t\0p\0:\0/\0/\0h\0/\0\xE9\0", 20)), key);
    EXPECT_EQ(avatarKeyOfUrl(text(url)), key);
    // A key without a URL never downloads.
    EXPECT_TRUE(store->avatarPath(key + 1, 48).isEmpty());
    // Mark -1 stands for a file that cannot be downloaded, unlike 0 for one with no download under
    // way.
    EXPECT_EQ(-1, store->markOf(store->filePath(key + 1, 48)));
}

TEST_F(AvatarStoreTest, TwoSizesGiveTwoFilesAndTwoDownloads) {
    const std::string png32 = pngOf(32, 32), png48 = pngOf(48, 48);
    server.on("/avatar?u=7&size=32&format=png", Reply::text(200, png32));
    server.on("/avatar?u=7&size=48&format=png", Reply::text(200, png48));
    open();
    const std::uint32_t key = store->registerAvatarUrl(text(avatarUrl()));

    // The first call for a missing file queues its download and returns an empty path at once; the
    // path is given by a later call, when the file is there.
    EXPECT_TRUE(store->avatarPath(key, 32).isEmpty());
    EXPECT_TRUE(store->avatarPath(key, 48).isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return journal.urls.size() == 2; }));
    // The event carries the URL as registered, without the size, so the two downloads of one
    // avatar look alike to a listener.
    EXPECT_EQ((std::vector<std::string>{avatarUrl(), avatarUrl()}), journal.urls);
    ASSERT_EQ(2u, server.requests().size());
    EXPECT_EQ(png32, root.readFile(fileOf(key, 32)));
    EXPECT_EQ(png48, root.readFile(fileOf(key, 48)));
    EXPECT_EQ(pathText(key, 32), os::toUtf8String(store->avatarPath(key, 32)));
    EXPECT_EQ(pathText(key, 48), os::toUtf8String(store->avatarPath(key, 48)));
    EXPECT_FALSE(root.existsOnHost("Avatars/avatar.unfinished"));
    // The two calls just above found their files on disk, so the count of requests has not grown.
    EXPECT_EQ(2u, server.requests().size());
    // Giving out a path stamps the entry of that key and size with the clock's time, which is what
    // cleanup later goes by.
    EXPECT_EQ(kStart, store->usage().at(avatarUsageKey(key, 32)));
}

TEST_F(AvatarStoreTest, ASecondRequestDuringTheDownloadQueuesNothing) {
    // The server holds the reply back for 400 ms, which leaves time for the further calls to fall
    // inside the download.
    server.on("/avatar?u=7&size=48&format=png",
              Reply::raw("").pause(400).send(Reply::text(200, pngOf(8, 8)).bytes()));
    open();
    const std::uint32_t key = store->registerAvatarUrl(text(avatarUrl()));
    EXPECT_TRUE(store->avatarPath(key, 48).isEmpty());
    // Once the request has reached the server the download is known to be running, so the next
    // call tests a second request and not a first one.
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(store->avatarPath(key, 48).isEmpty());
    EXPECT_EQ(1, store->markOf(store->filePath(key, 48)));
    // The image cache's loader asks the same way and gets no picture.
    ImageFileLoader loader;
    AvatarImages images(store.get(), loader);
    graphics::ImageSpec descriptor;
    requestAvatarImage(descriptor, key, 1, *store);
    EXPECT_FALSE(images.makeFriendAvatar(descriptor));
    ASSERT_TRUE(settled(key, 48));
    EXPECT_EQ(1u, journal.urls.size());
    EXPECT_EQ(pathText(key, 48), os::toUtf8String(store->avatarPath(key, 48)));
    // The file was asked for while it was loading and again when it was done, yet the server saw
    // one request.
    EXPECT_EQ(1u, server.requests().size());
}

TEST_F(AvatarStoreTest, ABadFileIsFetchedAgainOnlyAfterThreeHundredSeconds) {
    server.on("/avatar?u=7&size=48&format=png", Reply::text(200, pngOf(8, 8)));
    open();
    const std::uint32_t key = store->registerAvatarUrl(text(avatarUrl()));
    store->avatarPath(key, 48);
    ASSERT_TRUE(settled(key, 48));
    ASSERT_FALSE(store->avatarPath(key, 48).isEmpty());  // used at kStart

    // One second short of the limit, counted from kStart, when the file was fetched and last given
    // out.
    seconds = kStart + 299;
    // Deletes the file but starts no download itself: the mark stays 0 until somebody asks for the
    // avatar and the wait is over.
    store->reportBadAvatar(key, 48);
    EXPECT_FALSE(root.existsOnHost(fileOf(key, 48)));
    EXPECT_EQ(0, store->markOf(store->filePath(key, 48)));
    EXPECT_TRUE(store->avatarPath(key, 48).isEmpty());
    EXPECT_EQ(1u, server.requests().size());

    // The limit is inclusive. The refused call at 299 seconds did not start the wait again, or
    // this one would be refused too.
    seconds = kStart + 300;
    EXPECT_TRUE(store->avatarPath(key, 48).isEmpty());
    EXPECT_EQ(1, store->markOf(store->filePath(key, 48)));
    ASSERT_TRUE(settled(key, 48));
    EXPECT_EQ(2u, server.requests().size());
    EXPECT_TRUE(root.existsOnHost(fileOf(key, 48)));
}

TEST_F(AvatarStoreTest, ARefusedBodyKeepsNoFile) {
    // Each reply fails for one reason: the 404 carries a good PNG, the large body begins with one
    // and only its size is wrong, and the cut one keeps its signature and header, 33 bytes, and
    // ends inside what follows.
    const struct Case {
        const char* what;
        Reply reply;
    } cases[] = {
        {"a 404", Reply::text(404, pngOf(8, 8))},
        {"a body over 1 MiB", Reply::text(200, pngOf(8, 8) + std::string(kAvatarBodyLimit, 'x'))},
        {"no PNG", Reply::text(200, "<html>not a picture</html>")},
        {"a cut PNG", Reply::text(200, pngOf(64, 64).substr(0, 60))},
    };
    std::uint32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A query of its own gives each case its own key and file, so the mark or the waiting time
        // of one case cannot decide the next.
        const std::string query = "u=" + std::to_string(++n);
        server.on("/avatar?" + query + "&size=48&format=png", c.reply);
        if (!store) open();
        const std::uint32_t key = store->registerAvatarUrl(text(avatarUrl(query)));
        EXPECT_TRUE(store->avatarPath(key, 48).isEmpty());
        // Waits for the mark and not for the journal, because a refused body is not reported to
        // listeners.
        ASSERT_TRUE(settled(key, 48));
        EXPECT_FALSE(root.existsOnHost(fileOf(key, 48)));
        EXPECT_FALSE(root.existsOnHost("Avatars/avatar.unfinished"));
    }
    EXPECT_EQ(4u, server.requests().size());
    EXPECT_TRUE(journal.urls.empty());
}

TEST_F(AvatarStoreTest, AUrlOffTheAvatarHostIsNeverFetched) {
    open();
    const std::string port = std::to_string(server.port());
    // The URLs differ from the endpoint in one way or another: the scheme, a missing scheme, the
    // address, the port or the host name.
    for (const std::string& url :
         std::vector<std::string>{"ftp://127.0.0.1:" + port + "/avatar?u=7",
                                  "127.0.0.1:" + port + "/avatar?u=7",
                                  "http://127.0.0.2:" + port + "/avatar?u=7", "http://127.0.0.1:1/avatar?u=7",
                                  "http://evil.invalid/avatar?u=7", "file:///etc/passwd"}) {
        SCOPED_TRACE(url);
        // Registering gives a key even for a refused URL; the refusal shows later, as an empty
        // path and mark -1, the same as for a key without a URL.
        const std::uint32_t key = store->registerAvatarUrl(text(url));
        EXPECT_FALSE(store->isAllowedUrl(text(url)));
        EXPECT_TRUE(store->avatarPath(key, 48).isEmpty());
        EXPECT_EQ(-1, store->markOf(store->filePath(key, 48)));
    }
    EXPECT_TRUE(store->isAllowedUrl(text(avatarUrl())));
    // The scheme is compared without regard to case, and https passes on the endpoint's port as
    // well as with no port, though the endpoint is listed as http.
    EXPECT_TRUE(store->isAllowedUrl(text("HTTPS://127.0.0.1:" + port + "/a")));
    EXPECT_TRUE(store->isAllowedUrl(text("https://127.0.0.1/a")));
    // Counts connections and not requests, so a connection that was opened without sending
    // anything would be noticed too.
    EXPECT_EQ(0, server.acceptedConnections());
}

TEST_F(AvatarStoreTest, TheUsageFileIsReadAndWrittenByteForByte) {
    root.writeFile("Avatars/1a2b_64.png", pngOf(4, 4));
    // The second entry has the largest key and no file on disk. Its entry must survive both the
    // load and the save.
    root.writeFile("Avatars/UsageStats.bin",
                   usageFile({{64, 0x1a2b, kStart - 10}, {32, 0xFFFFFFFFu, kStart - 20}}));
    open();
    EXPECT_EQ(kStart - 10, store->usage().at(avatarUsageKey(0x1a2b, 64)));
    EXPECT_EQ(kStart - 20, store->usage().at(avatarUsageKey(0xFFFFFFFFu, 32)));
    EXPECT_TRUE(root.existsOnHost("Avatars/1a2b_64.png"));

    seconds = kStart + 5;
    // No URL was registered for this key: a file on disk is enough to be given out, and doing so
    // moves its stamp to kStart + 5.
    EXPECT_EQ(pathText(0x1a2b, 64), os::toUtf8String(store->avatarPath(0x1a2b, 64)));
    // The store writes the usage file as it goes, so the bytes can be compared only after this.
    store.reset();
    // Entries in key order: the size in the low half, the avatar key in the high.
    EXPECT_EQ(usageFile({{64, 0x1a2b, kStart + 5}, {32, 0xFFFFFFFFu, kStart - 20}}),
              root.readFile("Avatars/UsageStats.bin"));
    EXPECT_FALSE(root.existsOnHost("Avatars/UsageStats.tmp"));
    EXPECT_FALSE(root.existsOnHost("Avatars/UsageStats.bin.tmp"));
}

TEST_F(AvatarStoreTest, ADamagedUsageFileDeletesEveryAvatarButForeignNames) {
    const std::string good = usageFile({{64, 0x1a2b, kStart - 10}});
    // The first file fails the frame's CRC. The second has a correct CRC around a wrong signature,
    // so only the check of the payload can refuse it.
    const std::vector<std::string> damaged = {
        good.substr(0, good.size() - 1) + static_cast<char>(good.back() ^ 1),  // CRC
        framed("AC2" + le32(1) + le32(64) + le32(0x1a2b) + le32(kStart)),      // signature
    };
    for (const std::string& file : damaged) {
        root.writeFile("Avatars/UsageStats.bin", file);
        for (const char* name : {"1a2b_64.png", "ab_cd.png", "notes.png", "7_x.png"})
            root.writeFile(std::string("Avatars/") + name, "p");
        // Named like an avatar but a folder, which cleanup must leave alone.
        root.makeFolders("Avatars/5_6.png");
        open();
        EXPECT_TRUE(store->usage().empty());
        EXPECT_FALSE(root.existsOnHost("Avatars/1a2b_64.png"));
        for (const char* kept : {"ab_cd.png", "notes.png", "5_6.png"})
            EXPECT_TRUE(root.existsOnHost(std::string("Avatars/") + kept)) << kept;
        store.reset();
    }
}

TEST_F(AvatarStoreTest, CleanupDeletesWhatAWeekDidNotUse) {
    const std::uint32_t week = AvatarStore::kWeekSeconds;
    // The ages are exactly a week, one second less, and 50 seconds in the future. For the last an
    // unsigned difference would wrap to 4294967246 and look far older than a week. a_4.png has no
    // entry at all.
    root.writeFile("Avatars/UsageStats.bin",
                   usageFile({{1, 0xa, kStart - week}, {2, 0xa, kStart - week + 1}, {3, 0xa, kStart + 50}}));
    for (const char* name : {"a_1.png", "a_2.png", "a_3.png", "a_4.png"})
        root.writeFile(std::string("Avatars/") + name, "p");
    open();
    EXPECT_FALSE(root.existsOnHost("Avatars/a_1.png"));  // exactly a week
    EXPECT_TRUE(root.existsOnHost("Avatars/a_2.png"));
    EXPECT_TRUE(root.existsOnHost("Avatars/a_3.png"));   // later than now
    EXPECT_FALSE(root.existsOnHost("Avatars/a_4.png"));  // never used
    EXPECT_EQ(0u, store->usage().count(avatarUsageKey(0xa, 1)));
    // The entry of the deleted a_1.png is gone, and a_4.png did not gain one.
    EXPECT_EQ(2u, store->usage().size());
}

TEST_F(AvatarStoreTest, PixelSizesFollowTheWidthOfTheOnlineImage) {
    // Class 0 is two thirds of the width and class 2 four thirds, rounded down: 50 gives 33 and
    // 66. Another class gives the width itself. The result is cut to 16 bits: 49152 * 4 / 3 =
    // 65536 becomes 0, and 49200 gives 65600, which becomes 64.
    const struct Case {
        std::int32_t width, sizeClass;
        std::uint16_t size;
    } cases[] = {{48, 0, 32}, {48, 1, 48}, {48, 2, 64},   {50, 0, 33},
                 {50, 2, 66}, {50, 7, 50}, {49152, 2, 0}, {49200, 2, 64}};
    for (const Case& c : cases) {
        open(c.width);
        EXPECT_EQ(c.size, store->avatarPixelSize(c.sizeClass)) << c.width << " class " << c.sizeClass;
        store.reset();
    }
}

TEST_F(AvatarStoreTest, CancellingClearsTheMarksOfRunningAndQueuedRequests) {
    // The long pause keeps the first download open, so the second request is still waiting in the
    // queue when both are cancelled.
    server.on("/avatar?u=1&size=48&format=png",
              Reply::raw("").pause(5000).send(Reply::text(200, pngOf(8, 8)).bytes()));
    open();
    const std::uint32_t slow = store->registerAvatarUrl(text(avatarUrl("u=1")));
    const std::uint32_t queued = store->registerAvatarUrl(text(avatarUrl("u=2")));
    store->avatarPath(slow, 48);
    store->avatarPath(queued, 48);
    ASSERT_TRUE(server.waitForRequests(1));
    store->cancelDownloads();
    // A queued request is cleared within the call, before events are delivered. The running one
    // has to end first, so the next line pumps for it.
    EXPECT_EQ(0, store->markOf(store->filePath(queued, 48)));
    ASSERT_TRUE(settled(slow, 48));
    EXPECT_TRUE(journal.urls.empty());
    EXPECT_FALSE(root.existsOnHost(fileOf(slow, 48)));

    // Both load again once asked for.
    server.on("/avatar?u=2&size=48&format=png", Reply::text(200, pngOf(8, 8)));
    // The clock has not moved since the cancelled request, so a cancelled download does not start
    // the 300-second wait.
    EXPECT_TRUE(store->avatarPath(queued, 48).isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return journal.urls.size() == 1; }));
    EXPECT_EQ(avatarUrl("u=2"), journal.urls[0]);
    EXPECT_TRUE(root.existsOnHost(fileOf(queued, 48)));
}

}  // namespace
}  // namespace services
