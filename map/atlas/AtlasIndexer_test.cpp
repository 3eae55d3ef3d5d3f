/*
 * Drives the atlas indexer in its folder and update forms through IndexingServices, with a fake
 * builder and a temporary device root in place of real maps and a real card. A test sets
 * services_.build, makes an indexer and calls run(), which starts the job, waits for the worker to
 * end and then delivers the queued messages. What happened is read back from four places: the
 * events of the client, the calls on the host, the atlas list and the files under root_. The tests
 * of the message functions at the end need none of this and call them directly.
 */
#include "map/atlas/AtlasIndexer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/RootCardOnly.h"
#include "base/system/Exception.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/Progress.h"
#include "map/MapExceptions.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/AtlasList.h"
#include "map/atlas/IndexingMessages.h"
#include "map/atlas/MapDiscovery.h"
#include "settings/Settings.h"
#include "ui/dialogs/DialogHooks.h"

namespace map {
namespace {

// Cuts each UTF-16 unit down to one char, so the result is faithful only for ASCII, which is what
// the paths and messages compared here consist of.
std::string narrow(const os::String& s) {
    std::string out;
    for (std::uint32_t i = 0; i < s.length(); ++i) out += static_cast<char>(s.c_str()[i]);
    return out;
}

// Turns each outcome into one string, so comparing the whole vector checks the kind of outcome,
// its text and that nothing else was reported before or after it.
struct RecordingClient : AtlasIndexerClient {
    std::vector<std::string> events;
    void done(const os::String& path) override { events.push_back("done " + narrow(path)); }
    void failed(const os::String& message) override { events.push_back("failed " + narrow(message)); }
    void cancelled() override { events.push_back("cancelled"); }
};

// Records the calls that act on the application, in order. isMapOpen only answers with mapOpen and
// leaves no trace, so a test that compares calls does not depend on how often the indexer asks.
struct RecordingHost : IndexingHost {
    bool mapOpen = false;
    std::vector<std::string> calls;
    void hideSplash() override { calls.push_back("hideSplash"); }
    bool isMapOpen() override { return mapOpen; }
    void closeAtlasOpenedFrom(const os::String& indexPath) override {
        calls.push_back("closeAtlasOpenedFrom " + narrow(indexPath));
    }
    void closeAtlas() override { calls.push_back("closeAtlas"); }
    void openMapsAt(const os::String& path) override { calls.push_back("openMapsAt " + narrow(path)); }
    void postCommand(std::int32_t command) override { calls.push_back("command " + std::to_string(command)); }
};

// held is the balance of hold and release, holds the running total. They are atomic because the
// builder reads held on the worker thread while the test runs on another.
struct CountingHold : KeepAwakeHold {
    std::atomic<int> held{0};
    std::atomic<int> holds{0};
    void hold() override {
        ++held;
        ++holds;
    }
    void release() override { --held; }
};

// The folder is fixed to \atlas, the one the tests index, while files holds full device paths. No
// such file need exist: only the tests that look at the disk write one.
AtlasEntry part(const char16_t* name, const char16_t* title, std::vector<os::String> files) {
    AtlasEntry e;
    e.name = os::String(name);
    e.version = {1, 0};
    e.titles.add(1033, os::String(title));
    for (const os::String& file : files) e.entries.emplace_back(MapFileRef{u"\\atlas", file}, 0);
    return e;
}

// The indexers are locals of the tests and go before the fixture's members, so the host, the
// client and the services they work with are still there when they are destroyed.
class AtlasIndexerTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        root_.makeFolder("OrvalisContent");
        root_.makeFolder("OrvalisContent/Maps");
        root_.makeFolder("atlas");
        services_.host = &host_;
        services_.keepAwake = &hold_;
        // The folder's maps as parts that the resolver takes: the builder
        // is a fake, so no map needs to be read.
        services_.makeContent = [this](const AtlasLocation& location, const std::vector<os::String>&,
                                       const std::vector<os::String>&) {
            auto content = std::make_unique<AtlasContent>(location);
            // parts_ is read anew at each call, so a test can change it between two runs of one
            // indexer. The parts must be in place before resolveParts, which works on them.
            content->parts() = parts_;
            content->resolveParts();
            return content;
        };
        parts_ = {part(u"town", u"Town", {u"\\atlas\\town.ym7"})};
    }
    void TearDown() override { app::testing::dropSettings(); }

    // Starts the indexer on \atlas and hands the outcome over as the main
    // thread's messages would.
    std::vector<std::string> run(AtlasIndexer& indexer, const char16_t* path = u"\\atlas") {
        // start returns before the job is done. The events are not cleared here, so a test that
        // runs twice clears client_.events in between or gets both outcomes.
        indexer.start(os::String(path), client_);
        finish(indexer);
        return client_.events;
    }
    void finish(AtlasIndexer& indexer) {
        while (indexer.isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Delivered only after the worker has ended, so that its last message is already queued.
        // Until this call the outcome has not reached the client.
        app_.deliver();
    }

    os::testing::TempDeviceRoot root_;
    os::testing::FakeApplication app_;
    app::testing::RootCardOnly storage_;
    RecordingHost host_;
    CountingHold hold_;
    RecordingClient client_;
    // Holds plain pointers to host_ and hold_, which are declared before it and therefore outlive
    // it.
    IndexingServices services_;
    std::vector<AtlasEntry> parts_;
};

// Each case is one way for the builder to end: a positive count of maps, zero, a negative number
// or an exception. For the count 3 the job reports done and the atlas record must show 3 maps; the
// other ways end in a failure with its own text.
TEST_F(AtlasIndexerTest, EveryOutcomeOfTheBuilderEndsInItsCodeAndMessage) {
    using Builder = std::function<std::int32_t()>;
    const struct {
        const char* name;
        // The cases that throw spell out their return type. A lambda that only throws would
        // otherwise return void and would not fit this function type.
        Builder build;
        std::string event;
    } cases[] = {
        {"success", [] { return 3; }, "done \\atlas"},
        {"no maps", [] { return 0; }, "failed No maps found in folder '\\atlas'"},
        {"no space", []() -> std::int32_t { throw os::OutOfFreeSpaceIOException(u"\\atlas\\Index.078.yti"); },
         "failed Indexation error: limited memory-card capacity."},
        {"routing maps",
         []() -> std::int32_t { throw TooManyRoutingMapsException(os::String(u"160 of them")); },
         "failed Too many routing maps."},
        {"creation", []() -> std::int32_t { throw CreateAtlasException(os::String(u"bounds table"), 3); },
         "failed Can't create index file. \\atlas\\Index.078.yti"},
        {"input/output", []() -> std::int32_t { throw os::IOException(u"Read error"); }, "failed Read error"},
        {"other", []() -> std::int32_t { throw os::Exception(u"Write string storage failed."); },
         "failed Can't create index file. Write string storage failed."},
        // Giving up without a reason is no success.
        {"gave up", [] { return -2; }, "failed Can't create index file. \\atlas\\Index.078.yti"},
        {"failed", [] { return -1; }, "failed Can't create index file. \\atlas\\Index.078.yti"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from new settings and without an index file, so that what the success
        // case leaves behind cannot pass for the result of a later one.
        app::testing::freshSettings();
        client_.events.clear();
        host_.calls.clear();
        std::remove(root_.hostOf("atlas/Index.078.yti").c_str());
        // The builder writes a part of an index first: a failure removes it.
        services_.build = [&](const AtlasContent& content, os::ProgressBase&) {
            // The hold must already be taken when the builder runs. The check after run() then
            // expects 0, also when the builder has thrown.
            EXPECT_EQ(hold_.held.load(), 1);
            root_.writeFile("atlas/Index.078.yti", "partial");
            EXPECT_EQ(narrow(content.location().indexPath), "\\atlas\\Index.078.yti");
            return c.build();
        };
        std::unique_ptr<AtlasIndexer> indexer = makeFolderIndexer(services_);
        EXPECT_EQ(run(*indexer), std::vector<std::string>{c.event});
        EXPECT_EQ(hold_.held.load(), 0);
        // rfind with position 0 can match only at the very start, so this asks whether the event
        // begins with "done".
        const bool built = c.event.rfind("done", 0) == 0;
        EXPECT_EQ(root_.existsOnHost("atlas/Index.078.yti"), built);
        EXPECT_EQ(AtlasList::find(u"\\atlas"), built);
        // The whole list is compared, which also shows that closeAtlasOpenedFrom is not called
        // when there was no index at the start.
        const std::vector<std::string> hostCalls =
            built ? std::vector<std::string>{"hideSplash", "openMapsAt \\atlas"}
                  : std::vector<std::string>{"hideSplash"};
        EXPECT_EQ(host_.calls, hostCalls);
        if (built) {
            AtlasRecord record;
            ASSERT_TRUE(AtlasList::find(u"\\atlas", &record));
            // The number the builder returned, and below it the folder's name without its
            // backslash.
            EXPECT_EQ(record.maps, 3);
            EXPECT_EQ(narrow(record.name), "atlas");
        }
    }
}

TEST_F(AtlasIndexerTest, AnIndexThatCannotBeRemovedFailsBeforeTheBuild) {
    // A folder under the index's name: it cannot go, and must stay.
    root_.makeFolder("atlas/Index.078.yti");
    // An empty folder could still be removed by a plain delete; the file inside prevents that and
    // shows afterwards that nothing was emptied.
    root_.writeFile("atlas/Index.078.yti/inside", "x");
    bool built = false;
    // Would report success if it ran, so a build in spite of the failed delete would show both in
    // the event and in built.
    services_.build = [&](const AtlasContent&, os::ProgressBase&) {
        built = true;
        return 1;
    };
    std::unique_ptr<AtlasIndexer> indexer = makeFolderIndexer(services_);
    EXPECT_EQ(run(*indexer), std::vector<std::string>{
                                 "failed Indexing failed: could not delete file '\\atlas\\Index.078.yti'."});
    EXPECT_FALSE(built);
    // The open atlas lets go of the index before the worker touches it.
    EXPECT_EQ(host_.calls[0], "closeAtlasOpenedFrom \\atlas\\Index.078.yti");
    EXPECT_TRUE(root_.existsOnHost("atlas/Index.078.yti/inside"));
}

// The builder keeps the job alive until it is cancelled, which gives the test a span in which the
// indexer is certainly running. The order matters: wait for the builder, try the second start,
// cancel, and only then finish, which would otherwise wait forever.
TEST_F(AtlasIndexerTest, CancelEndsWithCancelledAndASecondStartIsRefusedMeanwhile) {
    std::mutex mutex;
    std::condition_variable wake;
    bool started = false;
    services_.build = [&](const AtlasContent&, os::ProgressBase& progress) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Set under the mutex, so the waiting test cannot look at the flag, find it false and
            // then miss the wake-up that follows.
            started = true;
        }
        wake.notify_all();
        while (!progress.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Without the cancel a return of 0 would mean that no maps were found. The expected event
        // is "cancelled", so the cancelled state outweighs the count.
        return 0;
    };
    std::unique_ptr<AtlasIndexer> indexer = makeFolderIndexer(services_);
    indexer->start(u"\\atlas", client_);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a builder that started before the wait began. The time limit turns
        // a builder that never starts into a failure instead of a hang.
        ASSERT_TRUE(wake.wait_for(lock, std::chrono::minutes(1), [&] { return started; }));
    }
    RecordingClient second;
    // The refusal reaches the second client within start itself, with no deliver in between, and
    // the first job goes on undisturbed.
    indexer->start(u"\\atlas", second);
    EXPECT_EQ(second.events, std::vector<std::string>{"failed Indexing already in progress"});

    // The status entry shows the job, and its Cancel stops it.
    bool shown = false;
    for (const os::testing::StatusCall& call : app_.statusCalls()) {
        if (call.kind != os::testing::StatusCall::Begin) continue;
        shown = call.title == u"Atlas creation" && call.text == u"Indexing maps...";
        // Cancels through the flags that came with the status entry, not through the indexer, and
        // so proves that the builder's progress sees the same flags.
        call.flags->cancel();
    }
    EXPECT_TRUE(shown);
    finish(*indexer);
    EXPECT_EQ(client_.events, std::vector<std::string>{"cancelled"});
    EXPECT_EQ(narrow(indexer->lastMessage()), "Cancelled.");
    EXPECT_TRUE(IndexingThread::lastIndexingCancelled());
    // A cancelled job leaves no trace in the settings or in the atlas list.
    EXPECT_EQ(settings::Settings::instance().Atlases_ym2.get(), 0);
    EXPECT_FALSE(AtlasList::find(u"\\atlas"));
}

// Two ways to finish without the builder. built is shared by both runs and checked once at the
// end, so a build in either of them fails the test.
TEST_F(AtlasIndexerTest, AFolderWithoutMapsOrTheOpenChosenAtlasNeedsNoBuild) {
    bool built = false;
    services_.build = [&](const AtlasContent&, os::ProgressBase&) {
        built = true;
        return 1;
    };
    // With no parts the job ends early, yet with the same text as a builder that returns 0.
    parts_.clear();
    std::unique_ptr<AtlasIndexer> indexer = makeFolderIndexer(services_);
    EXPECT_EQ(run(*indexer), std::vector<std::string>{"failed No maps found in folder '\\atlas'"});

    client_.events.clear();
    parts_ = {part(u"town", u"Town", {u"\\atlas\\town.ym7"})};
    // Both conditions are set up here: a map is open, and \atlas is the remembered maps folder.
    // The job then reports done at once.
    host_.mapOpen = true;
    app::ContentFolders::rememberMapsFolder(os::Path(u"\\atlas"));
    EXPECT_EQ(run(*indexer), std::vector<std::string>{"done \\atlas"});
    EXPECT_FALSE(built);
}

// The new part names the old one as its conflict, so the old map is the one to go. In each case
// the build itself succeeds; only the fate of old.ym7 and the question differ.
TEST_F(AtlasIndexerTest, ConflictingMapsGoOnlyWhenTheUserAgrees) {
    root_.writeFile("atlas/old.ym7", "old");
    AtlasEntry fresh = part(u"new", u"New", {u"\\atlas\\new.ym7"});
    fresh.conflicts = {AtlasRelation{os::String(u"old"), 0, {}}};
    // Only old.ym7 is on the disk. The new map's file is never read, as the builder is a fake.
    parts_ = {fresh, part(u"old", u"Old", {u"\\atlas\\old.ym7"})};
    services_.build = [](const AtlasContent&, os::ProgressBase&) { return 1; };

    const struct {
        const char* name;
        bool hasAsker;
        bool answer;
        // The case that deletes stands last, because the cases before it need old.ym7 still in
        // place.
        bool deleted;
    } cases[] = {
        {"nobody to ask", false, false, false},
        {"no", true, false, false},
        {"yes", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client_.events.clear();
        std::vector<std::string> asked;
        // An empty function stands for nobody to ask, and then the conflicting map stays.
        services_.askDelete = nullptr;
        if (c.hasAsker) {
            services_.askDelete = [&](const os::String& report) {
                asked.push_back(narrow(report));
                return c.answer;
            };
        }
        std::unique_ptr<AtlasIndexer> indexer = makeFolderIndexer(services_);
        EXPECT_EQ(run(*indexer), std::vector<std::string>{"done \\atlas"});
        EXPECT_EQ(root_.existsOnHost("atlas/old.ym7"), !c.deleted);
        // Must hold before asked[0] is read below. It also shows that the user is asked once for a
        // job, not more often.
        ASSERT_EQ(asked.size(), c.hasAsker ? 1u : 0u);
        if (c.hasAsker) {
            // The question names the map by its title, Old, and not by its part name or file.
            EXPECT_NE(asked[0].find("Following maps will be deleted: \"Old\""), std::string::npos)
                << asked[0];
        }
    }

    // One that cannot go is named, and the build still counts.
    root_.makeFolder("atlas/old.ym7");
    // The last case has deleted the file old.ym7, so a folder can take its name. With a file
    // inside it cannot be deleted.
    root_.writeFile("atlas/old.ym7/inside", "x");
    client_.events.clear();
    services_.askDelete = [](const os::String&) { return true; };
    std::unique_ptr<AtlasIndexer> indexer = makeFolderIndexer(services_);
    EXPECT_EQ(run(*indexer), std::vector<std::string>{"done \\atlas"});
    // The outcome is still done; the trouble with the file is found only in lastMessage.
    EXPECT_EQ(narrow(indexer->lastMessage()), "Unable to delete files \\atlas\\old.ym7");
}

// The update form builds into UpdateIndex.tmp beside the index in use and swaps it in at the end.
// The old index therefore stays readable during the build and survives a cancel.
TEST_F(AtlasIndexerTest, TheUpdateFormRenamesItsIndexIntoPlaceAndPostsTheCommand) {
    root_.writeFile("atlas/Index.078.yti", "old index");
    root_.writeFile("atlas/UpdateIndex.tmp", "stale");
    // The inode of the file the builder writes. A rename carries it along, while a copy would
    // leave Index.078.yti with a different one.
    ino_t built = 0;
    bool cancel = false;
    // What the index in use must hold during the build. The builder captures this and cancel by
    // reference, so the second run reuses it with other values.
    std::string before = "old index";
    services_.build = [&](const AtlasContent& content, os::ProgressBase& progress) {
        EXPECT_EQ(narrow(content.location().indexPath), "\\atlas\\UpdateIndex.tmp");
        EXPECT_FALSE(root_.existsOnHost("atlas/UpdateIndex.tmp"));  // the stale one went first
        EXPECT_EQ(root_.readFile("atlas/Index.078.yti"), before);
        root_.writeFile("atlas/UpdateIndex.tmp", "new index");
        struct stat info {};
        EXPECT_EQ(::stat(root_.hostOf("atlas/UpdateIndex.tmp").c_str(), &info), 0);
        built = info.st_ino;
        // Cancels from inside the build, after the temporary file was written, so the indexer has
        // something to clear away.
        if (cancel) progress.cancel();
        return cancel ? 0 : 2;
    };
    std::unique_ptr<AtlasIndexer> indexer = makeUpdateIndexer(services_);
    EXPECT_EQ(run(*indexer), std::vector<std::string>{"done \\atlas"});
    EXPECT_EQ(root_.readFile("atlas/Index.078.yti"), "new index");
    EXPECT_FALSE(root_.existsOnHost("atlas/UpdateIndex.tmp"));
    struct stat info {};
    ASSERT_EQ(::stat(root_.hostOf("atlas/Index.078.yti").c_str(), &info), 0);
    EXPECT_EQ(info.st_ino, built);  // renamed, not copied
    EXPECT_EQ(host_.calls.back(), "command 42");
    // No status entry: an update runs quietly.
    EXPECT_TRUE(app_.statusCalls().empty());

    // A cancelled update leaves the index in place.
    cancel = true;
    before = "new index";
    client_.events.clear();
    host_.calls.clear();
    EXPECT_EQ(run(*indexer), std::vector<std::string>{"cancelled"});
    EXPECT_EQ(root_.readFile("atlas/Index.078.yti"), "new index");
    // The unfinished file written by the cancelled builder is gone too.
    EXPECT_FALSE(root_.existsOnHost("atlas/UpdateIndex.tmp"));
    // The calls were cleared before this run, so the command is a new one: it is posted after a
    // cancel as well as after a success.
    EXPECT_EQ(host_.calls.back(), "command 42");
}

// Checks both forms of formatIndexingMessage, the one that returns a string and the one that fills
// a buffer, against the same table.
TEST(IndexingMessages, MessagesAreCutToFitTheirRoom) {
    const std::u16string longText(300, u'x');
    // The 254 units y take places 0 to 253 and the pair takes 254 and 255. A cut after 255 units
    // would keep half of the pair, so the message has to end at 254.
    std::u16string withPair(254, u'y');
    withPair += u"\U0001F600tail";  // the pair would straddle the cut
    const struct {
        std::int32_t code;
        std::u16string text;
        // The cut applies to the finished message, not to the text put into it. For code 1 the
        // opening words take 25 units, so 230 of the 300 x remain and the closing quote is lost.
        // The text 100% must come out unchanged, which shows that it is not read as a format.
        std::u16string expected;
    } cases[] = {
        {0, u"anything", u""},
        {1, u"\\maps", u"No maps found in folder '\\maps'"},
        {2, u"\\a.ym7", u"Indexing failed: could not delete file '\\a.ym7'."},
        {3, u"", u"Cancelled."},
        {4, u"ignored", u"Indexation error: limited memory-card capacity."},
        {5, u"\\Index.yti", u"Can't create index file. \\Index.yti"},
        {6, u"ignored", u"Too many routing maps."},
        {7, u"Read error", u"Read error"},
        {7, u"100%", u"100%"},
        {7, longText, longText.substr(0, 255)},
        {1, longText, (u"No maps found in folder '" + longText).substr(0, 255)},
        {7, withPair, withPair.substr(0, 254)},
    };
    for (const auto& c : cases) {
        const os::String message = formatIndexingMessage(c.code, os::String(c.text.c_str()));
        EXPECT_EQ(std::u16string(message.c_str(), message.length()), c.expected) << c.code;
        char16_t buffer[kIndexingMessageRoom];
        // Fills the buffer with a visible character, so the comparison below fails if the
        // terminating zero is missing or misplaced.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        formatIndexingMessage(c.code, os::String(c.text.c_str()), buffer);
        EXPECT_EQ(std::u16string(buffer), c.expected) << c.code;
    }
}

// recordBox is a free function with no object to write to, so the texts it gets are collected
// here.
std::vector<std::u16string> g_boxes;
void recordBox(const os::String&, const os::String& text) {
    g_boxes.emplace_back(text.c_str(), text.length());
}

TEST(IndexingMessages, OnlyFailuresShowABox) {
    ui::setErrorBox(&recordBox);
    g_boxes.clear();
    // Eight codes give six boxes: 0, which has no message, and 3, the cancel, show none.
    for (std::int32_t code = 0; code <= 7; ++code) showIndexingMessage(code, os::String(u"\\maps"));
    // Takes the hook out before the check, so that it does not stay in place for later tests.
    ui::setErrorBox(nullptr);
    EXPECT_EQ(g_boxes, (std::vector<std::u16string>{u"No maps found in folder '\\maps'",
                                                    u"Indexing failed: could not delete file '\\maps'.",
                                                    u"Indexation error: limited memory-card capacity.",
                                                    u"Can't create index file. \\maps",
                                                    u"Too many routing maps.", u"\\maps"}));
}

}  // namespace
}  // namespace map
