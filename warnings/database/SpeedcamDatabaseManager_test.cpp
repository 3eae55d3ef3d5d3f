// The speed-camera file set over the scripted server: the scan keeps the
// newest copy of each name and the newest valid index, the index decides
// what is fetched and what is pruned for the maps of the atlas, an older
// index is passed over, failures wait longer each time, names the index
// must not give are refused, and a failed install keeps the file before.
// The requests' waits go on a fake clock: the host records each delay and
// lets the request ask at once.
#include "warnings/database/SpeedcamDatabaseManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/online/ConnectionPermission.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/TwoCards.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "base/threads/EventHandlers.h"
#include "net/requests/EndpointTable.h"
#include "net/requests/FileDownloadRequest.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/ScriptedHttpServer.h"
#include "net/testing/ScriptedTlsServer.h"
#include "net/testing/TestCertificates.h"
#include "net/testing/UsableNetwork.h"
#include "settings/Settings.h"
#include "warnings/database/SpeedcamDatabase.h"
#include "warnings/database/SpeedcamFileBytes_test.h"
#include "warnings/testing/SpeedcamFiles.h"

namespace warnings {
namespace {

using net::testing::Reply;
using testing::IndexListing;

std::string managerUtf8(const os::String& value) { return os::toUtf8String(value); }

// Relative to the test's device root and with forward slashes, while the manager's own paths start
// with a backslash and use backslashes throughout: the index in this folder reads back as
// "\OrvalisContent\Speedcams\index.ind".
constexpr const char* kCams = "OrvalisContent/Speedcams";
constexpr const char* kCardCams = "Card/OrvalisContent/Speedcams";

// The atlas as the manager sees it, and the downloads it starts, whose
// delays are recorded instead of waited.
class FakeSpeedcamHost final : public SpeedcamHost {
public:
    // The maps are filled in even when the atlas is closed, so a test that sets open to false
    // relies on the return value and not on an empty list.
    bool atlasMaps(std::vector<SpeedcamMapKey>& out) override {
        out = maps;
        return open;
    }
    // The request gets a delay of 0 whatever the manager asked for, so even a 300000 ms pause
    // costs a test no time. Both lists grow together: delays[i] is the pause asked for urls[i].
    std::unique_ptr<net::FileDownloadRequest> createDownload(const os::Path& folder, const os::String& url,
                                                             std::uint32_t delayMs) override {
        delays.push_back(delayMs);
        urls.push_back(managerUtf8(url));
        return std::make_unique<net::FileDownloadRequest>(folder, url, 0);
    }
    // Counts the requests made so far, finished or not: those for the index when index is true,
    // the rest otherwise. A URL shorter than the nine characters of "index.ind" counts as a file.
    // The waits compare these totals with the posted ends.
    std::size_t started(bool index) const {
        return static_cast<std::size_t>(
            std::count_if(urls.begin(), urls.end(), [index](const std::string& u) {
                return (u.size() >= 9 && u.compare(u.size() - 9, 9, "index.ind") == 0) == index;
            }));
    }

    bool open = true;
    // The listings in these tests use "DE", 1, 2 for a file of the open atlas; a difference in one
    // of the three values is enough to make a file foreign.
    std::vector<SpeedcamMapKey> maps{{os::String(u"DE"), 1, 2}};
    std::vector<std::uint32_t> delays;
    std::vector<std::string> urls;
};

class SpeedcamDatabaseManagerTest : public ::testing::Test {
protected:
    // All of this must stand before a manager is made, because the manager's constructor already
    // scans the folders and may start downloads. The endpoint line points the speed-camera service
    // at the scripted server's port over plain http. Parent folders come before their children in
    // the list.
    SpeedcamDatabaseManagerTest() {
        app::testing::freshSettings();
        app::ContentFolders::setStorage(&cards);
        app::ConnectionStatus::install(&network);
        lookup.answer("127.0.0.1", {{127, 0, 0, 1}});
        std::vector<std::string> problems;
        net::EndpointTable::process().read("speedcams http 127.0.0.1 " + std::to_string(server.port()),
                                           problems);
        for (const char* folder : {"OrvalisContent", kCams, "Card", "Card/OrvalisContent", kCardCams})
            root.makeFolder(folder);
    }
    // The manager goes first, while the settings, storage and network it works with are still in
    // place. The installed pointers lead to members of this fixture, so they are withdrawn here,
    // before those members are destroyed.
    ~SpeedcamDatabaseManagerTest() override {
        stop();
        net::EndpointTable::process() = net::EndpointTable();
        app::ConnectionStatus::install(nullptr);
        app::ContentFolders::setStorage(nullptr);
        app::testing::freshSettings();
    }

    // Files the first scan should see have to be written before start().
    void put(const std::string& relative, const testing::FileBytes& bytes) const {
        root.writeFile(relative, testing::asText(bytes));
    }
    std::string cams(const std::string& name) const { return std::string(kCams) + "/" + name; }
    void serve(const std::string& name, const testing::FileBytes& bytes) {
        server.on("/speedcams/v5/" + name, Reply::text(200, testing::asText(bytes)));
    }
    // The handler is attached to the manager's events, so it has to go before the manager does.
    // Both may be empty already, and the reset then does nothing.
    void stop() {
        changes.reset();
        manager.reset();
    }
    // The old manager is gone before the new one registers its messages. The new one scans inside
    // its constructor, before the handler is attached, so changed leaves out whatever that first
    // scan announces.
    void start() {
        stop();
        manager = std::make_unique<SpeedcamDatabaseManager>(host);
        changes =
            std::make_unique<os::EventMethodHandler<SpeedcamFilesChangedEvent, SpeedcamDatabaseManagerTest>>(
                &manager->events(), this, &SpeedcamDatabaseManagerTest::onChanged);
    }
    // Hands every download's end to the manager until none runs.
    void settle(std::size_t limit = 200) {
        // The waits go by totals since the test began, delivered ends included: with two index
        // requests made so far, two index ends must have been posted. The running download's end
        // is therefore waiting when deliver() runs. The limit stops the loop for a file that fails
        // again and again. A failed ASSERT leaves only this helper, not the calling test.
        for (std::size_t step = 0; step < limit && manager->isDownloading(); ++step) {
            ASSERT_TRUE(application.waitForPosts(manager->indexMessage(), host.started(true)));
            ASSERT_TRUE(application.waitForPosts(manager->fileMessage(), host.started(false)));
            application.deliver();
        }
        ASSERT_FALSE(manager->isDownloading()) << "still downloading after " << limit << " ends";
    }
    // Bare names without folders; where it matters which card holds a file, the tests look at the
    // disk as well.
    std::set<std::string> loadedNames() const {
        std::set<std::string> names;
        for (const os::Path& path : manager->loadedFiles()) names.insert(managerUtf8(path.fileName()));
        return names;
    }
    // What reached the server, without order or repeats. host.urls differs: it holds what was
    // started, including requests that failed before they could ask anything.
    std::set<std::string> requestedPaths() const {
        std::set<std::string> paths;
        for (const net::testing::RecordedRequest& r : server.requests()) paths.insert(r.path);
        return paths;
    }
    // Lists the direct entries only and needs the folder to exist, since directory_iterator throws
    // otherwise.
    std::set<std::string> filesIn(const std::string& relative) const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root.hostOf(relative)))
            names.insert(entry.path().filename().string());
        return names;
    }
    // What is left in the download folder.
    std::set<std::string> downloadsLeft() const {
        // Turns a device path into one relative to the root: "\a\b" loses its first character and
        // becomes "a/b".
        std::string relative = managerUtf8(app::ContentFolders::downloadFolder().text()).substr(1);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        return filesIn(relative);
    }
    void onChanged(SpeedcamFilesChangedEvent&) { ++changed; }

    // Members are built from the top down and destroyed from the bottom up. So lookup exists
    // before scoped uses it, and changes, declared after manager, would still go first without
    // stop().
    os::testing::TempDeviceRoot root;
    os::testing::FakeApplication application;
    app::testing::TwoCards cards;
    net::testing::UsableNetwork network;
    net::testing::FakeLookup lookup;
    net::testing::ScopedResolver scoped{lookup};
    net::testing::ScriptedHttpServer server;
    FakeSpeedcamHost host;
    std::unique_ptr<SpeedcamDatabaseManager> manager;
    std::unique_ptr<os::EventMethodHandler<SpeedcamFilesChangedEvent, SpeedcamDatabaseManagerTest>> changes;
    int changed = 0;
};

TEST_F(SpeedcamDatabaseManagerTest, TheScanKeepsTheNewestCopyOfEachNameAndTheNewestValidIndex) {
    // The argument is the date of the database. Dates 100 and 200 share the name "twice.ysc", so
    // the card's copy stays and its date becomes the newest.
    put(cams("twice.ysc"), testing::tinyDatabase(100));
    put(std::string(kCardCams) + "/twice.ysc", testing::tinyDatabase(200));
    put(cams("alone.ysc"), testing::tinyDatabase(50));
    put(cams("damaged.ysc"), testing::damagedDatabase());
    put(cams("index.ind"), testing::indexFile(3, {}));
    // Version 5 would beat version 3 if it counted. The last argument spoils its length, so
    // validity has to be checked before versions are compared.
    put(std::string(kCardCams) + "/index.ind", testing::indexFile(5, {}, 1));
    root.writeFile(cams("SpeedCam.txt"), "old list");
    root.writeFile(cams("SpeedCam.ver"), "old version");
    // This one lies in the parent folder, not in "Speedcams", and the scan has to remove it there
    // as well.
    root.writeFile("OrvalisContent/warns.ysc", "old database");
    // With the atlas closed the index changes nothing.
    host.open = false;
    start();

    EXPECT_EQ(loadedNames(), (std::set<std::string>{"alone.ysc", "twice.ysc"}));
    EXPECT_EQ(manager->newestDataDate(), 200u);
    EXPECT_TRUE(root.existsOnHost(std::string(kCardCams) + "/twice.ysc"));
    EXPECT_EQ(filesIn(kCams), (std::set<std::string>{"alone.ysc", "index.ind"}))
        << "the older copy, the damaged file and the old files are gone";
    EXPECT_FALSE(root.existsOnHost("OrvalisContent/warns.ysc"));
    EXPECT_EQ(managerUtf8(manager->indexPath().text()), "\\OrvalisContent\\Speedcams\\index.ind")
        << "the card's index has a wrong length";
    // The index that was not chosen is deleted, just like an older copy of a database.
    EXPECT_FALSE(root.existsOnHost(std::string(kCardCams) + "/index.ind"));
    EXPECT_TRUE(manager->queuedNames().empty());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(changed, 0) << "subscribed after the first scan";

    // Of two valid indexes the higher version stays.
    put(std::string(kCardCams) + "/index.ind", testing::indexFile(9, {}));
    // The same manager now finds versions 3 and 9, moves to the card's index and deletes the
    // other. The handler is attached by now, so this scan's single announcement is counted.
    manager->rescan();
    EXPECT_EQ(managerUtf8(manager->indexPath().text()), "\\Card\\OrvalisContent\\Speedcams\\index.ind");
    EXPECT_FALSE(root.existsOnHost(cams("index.ind")));
    EXPECT_EQ(changed, 1);
}

TEST_F(SpeedcamDatabaseManagerTest, TheIndexFetchesWhatIsNewForTheAtlasAndPrunesTheRest) {
    put(cams("same.ysc"), testing::tinyDatabase(100));
    put(cams("older.ysc"), testing::tinyDatabase(100));
    put(cams("unlisted.ysc"), testing::tinyDatabase(100));
    put(cams("elsewhere.ysc"), testing::tinyDatabase(100));
    // The atlas has "DE", 1, 2. same.ysc is held with date 100 and listed with 100, so it is not
    // fetched; older.ysc is held with 100 and listed with 200, so it is. fresh.ysc and rooted.ysc
    // are not held at all. elsewhere.ysc and other-numbers.ysc belong to other maps, and the last
    // three names are refused: a parent folder, a space, an upper-case extension. unlisted.ysc is
    // missing here and gets pruned.
    put(cams("index.ind"), testing::indexFile(2, {
                                                     {"DE/same.ysc", "DE", 1, 2, 100},
                                                     {"DE/older.ysc", "DE", 1, 2, 200},
                                                     {"DE/north/fresh.ysc", "DE", 1, 2, 300},
                                                     {"/DE/rooted.ysc", "DE", 1, 2, 300},
                                                     {"FR/elsewhere.ysc", "FR", 1, 2, 100},
                                                     {"DE/other-numbers.ysc", "DE", 1, 3, 100},
                                                     {"../escape.ysc", "DE", 1, 2, 100},
                                                     {"DE/bad name.ysc", "DE", 1, 2, 100},
                                                     {"DE/shout.YSC", "DE", 1, 2, 100},
                                                 }));
    serve("DE/older.ysc", testing::tinyDatabase(200));
    serve("DE/north/fresh.ysc", testing::tinyDatabase(300));
    // The listing has a leading slash, yet the request must not end up with a double one after the
    // base address.
    serve("DE/rooted.ysc", testing::tinyDatabase(300));
    start();
    settle();

    EXPECT_EQ(requestedPaths(),
              (std::set<std::string>{"/speedcams/v5/DE/older.ysc", "/speedcams/v5/DE/north/fresh.ysc",
                                     "/speedcams/v5/DE/rooted.ysc"}));
    // The queue follows the order of the listing, so the first request is for the first file that
    // needs fetching.
    EXPECT_EQ(server.requests().at(0).target, server.url("/speedcams/v5/DE/older.ysc")) << "the whole URL";
    // The folders of the listing shape only the URL. "DE/north/fresh.ysc" is installed flat, as
    // "fresh.ysc".
    EXPECT_EQ(loadedNames(), (std::set<std::string>{"same.ysc", "older.ysc", "fresh.ysc", "rooted.ysc"}));
    EXPECT_EQ(manager->newestDataDate(), 300u);
    EXPECT_EQ(filesIn(kCams),
              (std::set<std::string>{"same.ysc", "older.ysc", "fresh.ysc", "rooted.ysc", "index.ind"}));
    EXPECT_EQ(root.readFile(cams("older.ysc")), testing::asText(testing::tinyDatabase(200)));
    EXPECT_EQ(changed, 3) << "one per installed file";
    EXPECT_TRUE(manager->queuedNames().empty());
    EXPECT_TRUE(downloadsLeft().empty()) << "the downloaded copies do not stay";
}

TEST_F(SpeedcamDatabaseManagerTest, AnIndexIsFetchedOnlyWhenWantedAndAnOlderOneIsPassedOver) {
    put(cams("kept.ysc"), testing::tinyDatabase(100));
    put(cams("index.ind"), testing::indexFile(5, {{"kept.ysc", "DE", 1, 2, 100}}));
    // Version 4 is below the 5 on disk. It lists more.ysc, which the server could deliver, so a
    // request for that file would show that the older index had been applied.
    serve("index.ind", testing::indexFile(4, {{"kept.ysc", "DE", 1, 2, 100}, {"more.ysc", "DE", 1, 2, 100}}));
    serve("more.ysc", testing::tinyDatabase(100));
    start();

    settings::Settings::instance().UpdateSpeedcams.set(false);
    manager->requestIndex();
    EXPECT_FALSE(manager->isDownloading());
    EXPECT_TRUE(manager->queuedNames().empty());
    settings::Settings::instance().UpdateSpeedcams.set(true);

    manager->checkUpdates();
    // The running item stays in the queue until its end is handled.
    EXPECT_EQ(manager->queuedNames(), (std::vector<os::String>{os::String(u"index.ind")}));
    settle();
    EXPECT_EQ(requestedPaths(), (std::set<std::string>{"/speedcams/v5/index.ind"}));
    // Still the bytes of version 5: the older download did not overwrite the file.
    EXPECT_EQ(root.readFile(cams("index.ind")),
              testing::asText(testing::indexFile(5, {{"kept.ysc", "DE", 1, 2, 100}})));
    EXPECT_EQ(loadedNames(), (std::set<std::string>{"kept.ysc"}));
    EXPECT_TRUE(downloadsLeft().empty());

    // A newer one replaces it: its files come and the ones it drops go.
    serve("index.ind", testing::indexFile(6, {{"more.ysc", "DE", 1, 2, 100}}));
    // Version 6 beats 5. It no longer lists kept.ysc, which is pruned, and brings in more.ysc.
    manager->requestIndex();
    settle();
    EXPECT_EQ(root.readFile(cams("index.ind")),
              testing::asText(testing::indexFile(6, {{"more.ysc", "DE", 1, 2, 100}})));
    EXPECT_EQ(loadedNames(), (std::set<std::string>{"more.ysc"}));
    EXPECT_EQ(filesIn(kCams), (std::set<std::string>{"more.ysc", "index.ind"}));
}

TEST_F(SpeedcamDatabaseManagerTest, EachFailureWaitsFiveSecondsLongerUpToFiveMinutes) {
    put(cams("index.ind"), testing::indexFile(1, {{"late.ysc", "DE", 1, 2, 100}}));
    server.on("/speedcams/v5/late.ysc", Reply::text(404, "not yet"));
    start();
    // One delivery handles one failure, and handling it creates the next request. So 61 recorded
    // delays mean 60 failures.
    while (host.delays.size() < 61 && manager->isDownloading()) {
        ASSERT_TRUE(application.waitForPosts(manager->fileMessage(), host.started(false)));
        application.deliver();
    }
    ASSERT_EQ(host.delays.size(), 61u);
    EXPECT_EQ(host.delays[0], 0u) << "the first attempt at once";
    EXPECT_EQ(host.delays[1], 5000u);
    EXPECT_EQ(host.delays[3], 15000u) << "after three failures";
    // Retry n waits n times 5000 ms: the 59th waits 295000, and the 60th is the first to reach the
    // limit of 300000.
    EXPECT_EQ(host.delays[59], 295000u);
    EXPECT_EQ(host.delays[60], 300000u) << "after 60 failures";
    EXPECT_EQ(manager->retryDelay(), 300000u);

    // The attempt already under way may still get the 404. settle() then goes through one more
    // failure before the file arrives.
    serve("late.ysc", testing::tinyDatabase(100));
    settle();
    EXPECT_EQ(loadedNames(), (std::set<std::string>{"late.ysc"}));
}

TEST_F(SpeedcamDatabaseManagerTest, AFailedInstallKeepsTheFileBefore) {
    struct Case {
        const char* what;
        Reply reply;
    };
    // Three ways to fail: the whole body arrives but is not a database, the server answers with an
    // error, and the body breaks off early. None may touch the installed file.
    const Case cases[] = {
        {"no database", Reply::text(200, testing::asText(testing::damagedDatabase()))},
        {"not found", Reply::text(404, "gone")},
        {"cut short", Reply::truncated(testing::asText(testing::tinyDatabase(200)), 10)},
    };
    const std::string before = testing::asText(testing::tinyDatabase(100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root.writeFile(cams("cams.ysc"), before);
        // Date 200 in the listing against 100 on disk is what makes the manager start the
        // download.
        put(cams("index.ind"), testing::indexFile(1, {{"cams.ysc", "DE", 1, 2, 200}}));
        server.on("/speedcams/v5/cams.ysc", c.reply);
        start();
        // The host and the application live on through all three rounds, so the wait below uses
        // the running total of file requests, 1, 2 and then 3, instead of a fixed 1.
        ASSERT_TRUE(manager->isDownloading());
        // Every manager of the loop gets the same message ids back.
        ASSERT_TRUE(application.waitForPosts(manager->fileMessage(), host.started(false)));
        // Off before the end is handled: the failed item is not tried again.
        settings::Settings::instance().UpdateSpeedcams.set(false);
        application.deliver();
        EXPECT_FALSE(manager->isDownloading());
        EXPECT_EQ(loadedNames(), (std::set<std::string>{"cams.ysc"}));
        EXPECT_EQ(manager->newestDataDate(), 100u);
        EXPECT_EQ(root.readFile(cams("cams.ysc")), before);
        EXPECT_EQ(filesIn(kCams), (std::set<std::string>{"cams.ysc", "index.ind"})) << "no temporary copy";
        EXPECT_EQ(changed, 0);
        // Back on, or the next round would start no download.
        settings::Settings::instance().UpdateSpeedcams.set(true);
        stop();
    }
}

TEST_F(SpeedcamDatabaseManagerTest, TheEndOfADroppedDownloadIsNotTakenForTheNextOne) {
    put(cams("index.ind"), testing::indexFile(1, {{"slow.ysc", "DE", 1, 2, 100}}));
    server.on("/speedcams/v5/slow.ysc", Reply::text(404, "not yet"));
    start();
    // The first request's 404 has been posted but not delivered, so it still lies in the message
    // queue when the atlas changes.
    ASSERT_TRUE(application.waitForPosts(manager->fileMessage(), 1));
    // The atlas changes before the end is handled: the download is dropped
    // and the index applied again, with a new request for the same file.
    serve("slow.ysc", testing::tinyDatabase(100));
    // No index download is pending, so this rescans at once. The old end arrives later under the
    // same message id as the new request's, which is why the manager has to count what it dropped.
    manager->onAtlasChanged();
    ASSERT_EQ(host.urls.size(), 2u);
    settle();
    EXPECT_EQ(loadedNames(), (std::set<std::string>{"slow.ysc"}));
    // Had the old 404 been taken for the new request's end, a retry with a delay of 5000 would
    // have been recorded.
    EXPECT_EQ(host.delays, (std::vector<std::uint32_t>{0, 0})) << "the dropped end counted as no failure";
}

// The records of every loaded file whose coverage meets the rectangle, as
// its index hands them out: a rectangle wholly inside an area's hole gets
// nothing from that file.
TEST_F(SpeedcamDatabaseManagerTest, AQueryCollectsFromEveryFileItsCoverageAdmits) {
    namespace db = warnings::speedcamdb;
    const std::uint32_t red = db::codes::kRedLight;
    db::DatabaseHeader plain;
    plain.created = 1000;
    plain.bounds = db::Bounds{{0, 0}, {1000, 1000}};
    // The same bounds as plain, so the two files differ in coverage, date and cameras only.
    db::DatabaseHeader holed = plain;
    holed.created = 2000;
    // The outer ring fills the bounds and the hole runs from 120 to 200. The camera at (150, 150)
    // lies in the hole, but coverage is tested against the query rectangle, not the records: a
    // larger rectangle still finds this camera.
    holed.areas = {
        {{{{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}}}, {{{120, 120}, {120, 200}, {200, 200}, {200, 120}}}}};
    testing::writeSpeedcamDatabase(root.hostOf(cams("a.ysc")),
                                   {testing::speedcamAt(100, 100, red, {{7, 0}}),
                                    testing::speedcamAt(900, 900, red, {{8, 0}})},
                                   plain);
    testing::writeSpeedcamDatabase(root.hostOf(cams("b.ysc")),
                                   {testing::speedcamAt(150, 150, red, {{9, 0}}),
                                    testing::speedcamAt(300, 300, red, {{10, 0}})},
                                   holed);
    start();
    ASSERT_EQ(loadedNames(), (std::set<std::string>{"a.ysc", "b.ysc"}));
    EXPECT_EQ(manager->newestDataDate(), 2000u);

    // A multiset, so a record handed out twice would show up as a difference.
    auto positions = [this](const os::Rect& rect) {
        std::vector<WarnRecord> records;
        manager->queryRect(rect, records);
        std::multiset<std::pair<std::int32_t, std::int32_t>> found;
        for (const WarnRecord& r : records) found.insert({r.x, r.y});
        return found;
    };
    using Found = std::multiset<std::pair<std::int32_t, std::int32_t>>;
    // Each file's index is one leaf around its two cameras: a leaf that
    // meets the rectangle gives all of its records.
    EXPECT_EQ(positions(os::Rect(50, 50, 400, 400)), (Found{{100, 100}, {900, 900}, {150, 150}, {300, 300}}));
    EXPECT_EQ(positions(os::Rect(130, 130, 190, 190)), (Found{{100, 100}, {900, 900}}))
        << "nothing of b: the rectangle lies inside the hole of its only area";
    // b passes the coverage test here, as its ring reaches 1000. It is its index, whose leaf
    // covers 150 to 300, that yields nothing. a's leaf runs from 100 to 900 and meets the
    // rectangle.
    EXPECT_EQ(positions(os::Rect(850, 850, 2000, 2000)), (Found{{100, 100}, {900, 900}}))
        << "b's leaf ends at 300";
    EXPECT_EQ(positions(os::Rect(3000, 3000, 4000, 4000)), Found{});
}

// The server's default scheme is https: a certificate the program does not
// trust gives no index; once its CA is trusted the index comes.
TEST_F(SpeedcamDatabaseManagerTest, TheServersCertificateIsVerified) {
    // Asked of a fresh table, because the fixture has set the process's own to plain http.
    ASSERT_EQ(managerUtf8(net::EndpointTable().endpoint(net::Service::SpeedCams).scheme), "https");
    net::testing::ScriptedTlsServer secure;
    secure.on("/speedcams/v5/index.ind", Reply::text(200, testing::asText(testing::indexFile(1, {}))));
    lookup.answer("localhost", {{127, 0, 0, 1}});
    std::vector<std::string> problems;
    // Replaces the fixture's http entry. The scripted TLS server is then reached by the name
    // "localhost", which the lookup has just learned.
    net::EndpointTable::process() = net::EndpointTable();
    net::EndpointTable::process().read("speedcams https localhost " + std::to_string(secure.port()),
                                       problems);
    ASSERT_EQ(managerUtf8(SpeedcamDatabaseManager::baseAddress()),
              "https://localhost:" + std::to_string(secure.port()) + "/speedcams/v5/");
    start();
    settings::Settings& s = settings::Settings::instance();

    manager->requestIndex();
    ASSERT_TRUE(application.waitForPosts(manager->indexMessage(), 1));
    // Switched off before the failure is handled, so no retry follows and the manager is idle for
    // the checks.
    s.UpdateSpeedcams.set(false);
    application.deliver();
    EXPECT_TRUE(manager->indexPath().isEmpty()) << "not from an untrusted server";
    // The connection broke off during the handshake, before any HTTP request was sent.
    EXPECT_TRUE(secure.requests().empty());

    ASSERT_TRUE(net::testing::writeCaFile(root.hostOf("ca.pem"), false));
    s.TrustedCAFile.set(os::Path(u"\\ca.pem"));
    s.UpdateSpeedcams.set(true);
    // A new request after the CA has been named. settle() waits for two index ends in total, the
    // failed one included.
    manager->requestIndex();
    settle();
    s.TrustedCAFile.set(os::Path(u""));
    EXPECT_EQ(managerUtf8(manager->indexPath().text()), "\\OrvalisContent\\Speedcams\\index.ind");
    EXPECT_EQ(root.readFile(cams("index.ind")), testing::asText(testing::indexFile(1, {})));
}

// Where no speed-camera folder can take a file nothing is installed: the
// index waits at the head of the queue for its next attempt.
TEST_F(SpeedcamDatabaseManagerTest, WithoutAUsableFolderNothingIsInstalledAndTheItemWaits) {
    // remove() deletes a folder only when it is empty, which holds here as the test has written
    // nothing into either. A plain file then takes the folder's place, so the manager cannot use
    // it.
    for (const char* folder : {kCams, kCardCams}) {
        std::filesystem::remove(root.hostOf(folder));
        root.writeFile(folder, "a file where the folder would be");
    }
    serve("index.ind", testing::indexFile(1, {}));
    start();
    manager->requestIndex();
    ASSERT_TRUE(application.waitForPosts(manager->indexMessage(), 1));
    application.deliver();
    EXPECT_FALSE(server.requests().empty()) << "the index came";
    EXPECT_TRUE(manager->indexPath().isEmpty());
    EXPECT_EQ(manager->queuedNames(), (std::vector<os::String>{os::String(u"index.ind")}));
    // The download itself succeeded, but a failed install counts as a failure too: the second
    // attempt waits 5000.
    EXPECT_EQ(host.delays, (std::vector<std::uint32_t>{0, 5000}));
    ASSERT_TRUE(application.waitForPosts(manager->indexMessage(), 2));
    settings::Settings::instance().UpdateSpeedcams.set(false);
    application.deliver();
    EXPECT_FALSE(manager->isDownloading());
    // The file in the way is neither replaced nor deleted.
    EXPECT_EQ(root.readFile(kCams), "a file where the folder would be");
    // The fetched index is removed from the download folder although it could not be installed.
    EXPECT_TRUE(downloadsLeft().empty());
}

TEST(SpeedcamCoverageTest, ARectangleMeetsAnAreaUnlessItLiesInsideItsHole) {
    // An outline from 0 to 100 on both axes with a hole from 40 to 60.
    CoveragePolygon area;
    area.outer = {{{0, 0}, {0, 100}, {100, 100}, {100, 0}}};
    area.inner = {{{40, 40}, {40, 60}, {60, 60}, {60, 40}}};
    const os::Rect bounds(0, 0, 100, 100);
    struct Case {
        const char* what;
        os::Rect rect;
        bool meets;
    };
    // The rectangle from 45 to 55 lies wholly in the hole and gets nothing, while the one starting
    // at x 30 sticks out of the hole and counts. The one from -10 to 110 encloses the whole area
    // with none of its corners inside, and must count as well.
    const Case cases[] = {
        {"inside the area", {10, 10, 20, 20}, true},
        {"across the outline", {90, 90, 120, 120}, true},
        {"inside the hole", {45, 45, 55, 55}, false},
        {"across the hole's edge", {30, 45, 50, 55}, true},
        {"around the whole area", {-10, -10, 110, 110}, true},
        {"outside the bounds", {200, 200, 300, 300}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpeedcamDatabaseManager::coverageMeets(bounds, {area}, c.rect), c.meets) << c.what;
    }
    // The same rectangle that the hole refused above.
    EXPECT_TRUE(SpeedcamDatabaseManager::coverageMeets(bounds, {}, os::Rect(45, 45, 55, 55)))
        << "without areas the bounds decide";
    // The two touch in the single point (100, 100).
    EXPECT_TRUE(SpeedcamDatabaseManager::coverageMeets(bounds, {}, os::Rect(100, 100, 150, 150)))
        << "bounds are inclusive";
}

}  // namespace
}  // namespace warnings
