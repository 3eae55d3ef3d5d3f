/*
 * Runs the store against a temporary device root and checks both what queries return and which
 * files and folders remain. Most cases go through one helper that takes the next database, changes
 * it, marks it and commits it; those that need an unmarked or specially set up database call the
 * store directly. Results are sorted before they are compared, so no test depends on the order in
 * which a query reports events. Restarts are played by building a second store over the same cache
 * folder.
 */
#include "services/traffic/roadevents/RoadEventsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "services/traffic/SessionStore.h"

namespace services::traffic {
namespace {

namespace fs = std::filesystem;

struct Seen {
    os::Point position;
    app::StatusText description;
};

// Keeps a copy of each event a query reports, so that a test can look at positions and fields
// after the query has ended.
class Collect final : public app::TrafficEventSink {
public:
    void add(const os::Point& position, const app::StatusText& description) override {
        seen.push_back({position, description});
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Seen& s : seen) out.push_back(os::toUtf8String(s.description.text));
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<Seen> seen;
};

// The defaults serve tests that compare just texts. readOnly is not set here, and one test expects
// it to read back as 0.
app::StatusText event(const char16_t* text, std::int32_t type = 1, std::uint8_t lanes = 0,
                      std::uint32_t time = 1800000000) {
    app::StatusText d;
    d.kind = type;
    d.lanes = lanes;
    d.text = os::String(text);
    d.time = time;
    return d;
}

// Query bounds are inclusive, so this takes in the whole 32-bit range, negative positions too.
const os::Rect kEverywhere(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);

// "\\cache\\x" as the device root's "cache/x".
std::string relative(const os::Path& path) {
    // The first character is dropped unseen, so the path has to begin with a backslash.
    std::string text = os::toUtf8String(path.text()).substr(1);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

class RoadEventsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        SessionStore::resetFolderCounter();
        root_.makeFolder("cache");
    }
    static os::Path cache() { return os::Path(os::String(u"\\cache")); }

    std::vector<std::string> texts(RoadEventsStore& store, const os::Rect& rect = kEverywhere) {
        Collect sink;
        // The temporary reference lives until the end of this statement, which keeps the database
        // and its folder in place for the whole query.
        store.current()->forEachInRect(rect, sink);
        return sink.texts();
    }
    // The plain files of a folder, by name.
    std::vector<std::string> files(const os::Path& folder) const {
        std::vector<std::string> names;
        const fs::path host = root_.hostOf(relative(folder));
        // A missing folder gives an empty list too, so an empty result alone does not show that
        // the folder exists.
        if (!fs::exists(host)) return names;
        for (const auto& e : fs::directory_iterator(host))
            if (e.is_regular_file()) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool exists(const os::Path& folder) const { return fs::exists(root_.hostOf(relative(folder))); }
    // One list's worth: the changes, marked, then the commit.
    static void apply(RoadEventsStore& store, const std::function<void(RoadEventWriter&)>& changes) {
        RoadEventWriter& next = store.next();
        changes(next);
        // Without the mark, commit() would drop the database together with the changes just made.
        next.markChanged();
        store.commit();
    }

    os::testing::TempDeviceRoot root_;
};

TEST_F(RoadEventsStoreTest, GenerationsAlternateWhileAQueryHoldsTheOldFolder) {
    RoadEventsStore store(cache(), false);
    // A new store starts at generation 0, so its first commit writes "event0.". The copy for the
    // next list inherits that generation and flips it, giving "event1.", then "event0." again.
    const std::vector<std::string> generations[] = {
        {"event0.d", "event0.r", "event0.t"},
        {"event1.d", "event1.r", "event1.t"},
        {"event0.d", "event0.r", "event0.t"},
    };
    const char16_t* names[] = {u"first", u"second", u"third"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        RoadEventsStore::Reference before = store.current();
        const os::Path oldFolder = before->folder();
        // The positions (0, 0), (1000, 1000) and (2000, 2000) differ, so nothing is replaced and
        // the count grows by one a round.
        apply(store, [&](RoadEventWriter& next) { next.addEvent({i * 1000, i * 1000}, event(names[i])); });

        const os::Path newFolder = store.current()->folder();
        EXPECT_FALSE(newFolder.equals(oldFolder));
        // The copied files of the previous generation must be gone as well, leaving three files
        // and not six.
        EXPECT_EQ(files(newFolder), generations[i]);
        EXPECT_TRUE(newFolder.equals(store.sessionStore().currentFolder()));
        EXPECT_EQ(texts(store).size(), static_cast<std::size_t>(i + 1));

        // The held reference still reads the folder as it was, to its end.
        Collect old;
        before->forEachInRect(kEverywhere, old);
        EXPECT_EQ(old.seen.size(), static_cast<std::size_t>(i));
        EXPECT_TRUE(exists(oldFolder));
        // The store let go of this database at the commit, so this was the last reference and its
        // destructor removes the folder.
        before.reset();
        EXPECT_FALSE(exists(oldFolder));
    }
    EXPECT_EQ(texts(store), (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(RoadEventsStoreTest, AQueryRunningWhileACommitReplacesTheDatabaseReadsTheOldFolderToItsEnd) {
    RoadEventsStore store(cache(), false);
    apply(store, [](RoadEventWriter& next) {
        for (int i = 0; i < 50; ++i) next.addEvent({i, i}, event(u"old"));
    });
    // The first event a query sees makes the talk thread take a list that
    // drops every event; the query goes on over the folder it started on.
    class CommitDuringQuery final : public app::TrafficEventSink {
    public:
        explicit CommitDuringQuery(RoadEventsStore& store) : store_(store) {}
        void add(const os::Point&, const app::StatusText& description) override {
            // The text is added to seen after the join, so this branch is taken for the first
            // event and not again.
            if (seen.empty()) {
                // The query still holds its database's query lock here. Joining inside the
                // callback proves that a commit needs no such lock, as the test would hang
                // otherwise, and puts the whole commit before the second event.
                std::thread talk([this] {
                    apply(store_, [](RoadEventWriter& next) {
                        next.clear();
                        next.addEvent({-1, -1}, event(u"new"));
                    });
                });
                talk.join();
            }
            seen.push_back(os::toUtf8String(description.text));
        }
        std::vector<std::string> seen;

    private:
        RoadEventsStore& store_;
    };
    // Held by name so that the folder outlives the commit; the checks below see it present before
    // the reset and gone after it.
    RoadEventsStore::Reference old = store.current();
    const os::Path oldFolder = old->folder();
    CommitDuringQuery sink(store);
    old->forEachInRect(kEverywhere, sink);
    EXPECT_EQ(sink.seen, std::vector<std::string>(50, "old"));
    EXPECT_TRUE(exists(oldFolder));
    old.reset();
    EXPECT_FALSE(exists(oldFolder));
    EXPECT_EQ(texts(store), std::vector<std::string>{"new"});
}

TEST_F(RoadEventsStoreTest, ListsLargerThanMemoryAllowsGoThroughTemporaryPairs) {
    RoadEventsStore store(cache(), false);
    apply(store, [](RoadEventWriter& next) {
        for (int i = 0; i < 1500; ++i) next.addEvent({i, -i}, event(u"stored"));
    });
    // With no memory to spare, the pending changes go to temporary pairs
    // in "temp" as soon as the rule allows; the commit still takes them all.
    auto& next = dynamic_cast<RoadEventsDb&>(store.next());
    // The cast reaches the table behind the writer interface. The setting belongs to this next
    // database, so it must come after next() and before the additions.
    next.table().setAvailableMemory([] { return std::size_t{0}; });
    for (int i = 0; i < 3000; ++i) next.addEvent({i, i}, event(i % 2 == 0 ? u"even" : u"odd"));
    // Starts at 3 because (0, 0) is also the position of an added event, which a removal at 0
    // would take away. The steps 3, 6 to 1497 make 499 removals.
    for (int i = 3; i < 1500; i += 3) next.removeEvent({i, -i});
    EXPECT_FALSE(next.table().temporaryBase().isEmpty());
    next.markChanged();
    store.commit();
    EXPECT_TRUE(files(store.current()->folder().join(os::String(u"temp"))).empty());
    const std::vector<std::string> all = texts(store);
    EXPECT_EQ(std::count(all.begin(), all.end(), "even"), 1500);
    EXPECT_EQ(std::count(all.begin(), all.end(), "odd"), 1500);
    // (0, 0) went to "even".
    EXPECT_EQ(std::count(all.begin(), all.end(), "stored"), 1000);
}

TEST_F(RoadEventsStoreTest, ListsReplaceRemoveAndClearByPosition) {
    RoadEventsStore store(cache(), false);
    apply(store, [](RoadEventWriter& next) {
        next.addEvent({10, 20}, event(u"crash", 1, 4));
        next.addEvent({30, 40}, event(u"camera", 2));
    });
    // The cases build on each other: each list is applied to what the one before it left, so their
    // order matters.
    struct Case {
        const char* name;
        std::function<void(RoadEventWriter&)> changes;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"an addition at a stored position replaces it",
         [](RoadEventWriter& n) {
             n.addEvent({10, 20}, event(u"cleared crash", 3));
         },
         {"camera", "cleared crash"}},
        {"removing a position without an event changes nothing",
         [](RoadEventWriter& n) {
             // One off in x from the stored (10, 20), so a match on y alone would show up as a
             // lost event.
             n.removeEvent({11, 20});
         },
         {"camera", "cleared crash"}},
        {"a removal names the position",
         [](RoadEventWriter& n) {
             n.removeEvent({30, 40});
         },
         {"cleared crash"}},
        {"clear drops everything before the list's own events",
         [](RoadEventWriter& n) {
             n.clear();
             n.addEvent({50, 60}, event(u"works", 3));
         },
         {"works"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apply(store, c.changes);
        EXPECT_EQ(texts(store), c.after);
    }
}

TEST_F(RoadEventsStoreTest, AnUnchangedNextDatabaseIsDroppedWithItsFolder) {
    RoadEventsStore store(cache(), false);
    apply(store, [](RoadEventWriter& next) { next.addEvent({1, 2}, event(u"kept")); });
    const os::Path current = store.current()->folder();

    // A replace flag with no events: cleared, but not marked changed.
    store.next().clear();
    EXPECT_TRUE(store.hasNext());
    store.commit();
    EXPECT_FALSE(store.hasNext());
    EXPECT_TRUE(store.current()->folder().equals(current));
    EXPECT_EQ(texts(store), std::vector<std::string>{"kept"});
    std::size_t folders = 0;
    // Counts folders and skips plain files such as the index. Two would mean that the dropped
    // copy's folder had stayed behind.
    for (const auto& e : fs::directory_iterator(root_.hostOf("cache"))) folders += e.is_directory() ? 1 : 0;
    EXPECT_EQ(folders, 1u);
}

TEST_F(RoadEventsStoreTest, QueriesTakeWhatLiesInsideTheRectangleBoundsIncluded) {
    RoadEventsStore store(cache(), false);
    apply(store, [](RoadEventWriter& next) {
        next.addEvent({0, 0}, event(u"corner"));
        // Lies exactly on the far corner of the query, while the next event is one unit past it in
        // x. Kind, lanes and time all differ, so a mix-up of fields would be noticed.
        next.addEvent({100, 50}, event(u"far corner", 4, 7, 42));
        next.addEvent({101, 50}, event(u"outside"));
        next.addEvent({-5, 25}, event(u"west"));
    });
    Collect sink;
    store.current()->forEachInRect(os::Rect(0, 0, 100, 50), sink);
    std::vector<std::string> seen;
    for (const Seen& s : sink.seen) {
        seen.push_back(os::toUtf8String(s.description.text));
        // These checks run just when the event is found; the comparison of texts after the loop
        // makes sure that it was.
        if (s.position == os::Point{100, 50}) {
            EXPECT_EQ(s.description.kind, 4);
            EXPECT_EQ(s.description.lanes, 7);
            EXPECT_EQ(s.description.time, 42u);
            EXPECT_EQ(s.description.readOnly, 0);
        }
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"corner", "far corner"}));
}

TEST_F(RoadEventsStoreTest, ARestartShowsTheEventsUnlessTheSessionExpired) {
    {
        // The inner scope destroys the store before the next one opens the folder. Its current
        // database is not marked for deletion, so the files stay.
        RoadEventsStore store(cache(), false);
        apply(store, [](RoadEventWriter& next) { next.addEvent({7, 8}, event(u"stays")); });
    }
    {
        RoadEventsStore fresh(cache(), false);
        EXPECT_EQ(texts(fresh), std::vector<std::string>{"stays"});
        EXPECT_TRUE(fresh.current()->hasEvents());
    }
    RoadEventsStore expired(cache(), true);
    EXPECT_TRUE(texts(expired).empty());
    EXPECT_FALSE(expired.current()->hasEvents());
    // Expiry empties the folder on disk at opening, without waiting for a commit.
    EXPECT_TRUE(files(expired.current()->folder()).empty());
}

TEST_F(RoadEventsStoreTest, ADescriptionOf300ThreeByteCharactersIsStoredWithN901) {
    RoadEventsStore store(cache(), false);
    // U+20AC takes three bytes in UTF-8, so the text is 900 bytes, and 901 with its closing zero.
    const os::String text(std::u16string(300, u'\u20AC').c_str());
    apply(store, [&](RoadEventWriter& next) {
        next.addEvent({1, 1}, event(text.c_str(), 2, 0, 0x01020304));
    });
    const os::Path folder = store.current()->folder();
    const std::string bytes = root_.readFile(relative(folder) + "/event0.r");
    ASSERT_EQ(bytes.size(), 2u + 8u + 901u);
    // Numbers are stored low byte first: 8d 03 is 909, the 8 + 901 bytes that follow it; then come
    // kind 2, lanes 0, the time as 04 03 02 01, and 85 03 for 901. The explicit length 10 keeps
    // the zero byte from ending the string early.
    EXPECT_EQ(bytes.substr(0, 10), std::string("\x8d\x03\x02\x00\x04\x03\x02\x01\x85\x03", 10));
    EXPECT_EQ(bytes.back(), '\0');
    Collect sink;
    store.current()->forEachInRect(kEverywhere, sink);
    ASSERT_EQ(sink.seen.size(), 1u);
    EXPECT_EQ(sink.seen[0].description.text, text);
}

TEST_F(RoadEventsStoreTest, ADamagedGenerationFallsBackToTheOtherOrToNothing) {
    // After one commit the folder holds generation "event0."; a restart
    // tries "event1." first.  Each case puts a copy of the good generation
    // under the other name and damages one of the two.
    const std::string cutRecord("\x20\x00\x01", 3);
    const std::string shortData(5, '\0');
    struct Case {
        const char* name;
        const char* file;
        const std::string* bytes;  // null: the file is removed
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"the first tried has a record cut short", "event1.r", &cutRecord, {"one"}},
        {"the first tried has a table beyond its data", "event1.d", &shortData, {"one"}},
        {"the first tried lacks its record file", "event1.r", nullptr, {"one"}},
        {"the first tried lacks its table file", "event1.t", nullptr, {"one"}},
        {"both damaged", "event0.r", &cutRecord, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each case clears the cache itself.
        fs::remove_all(root_.hostOf("cache"));
        root_.makeFolder("cache");
        std::string folder;
        {
            RoadEventsStore store(cache(), false);
            apply(store, [](RoadEventWriter& next) { next.addEvent({1, 1}, event(u"one")); });
            folder = relative(store.current()->folder());
        }
        for (const char* letter : {"t", "d", "r"})
            root_.writeFile(folder + "/event1." + letter, root_.readFile(folder + "/event0." + letter));
        // A case that names an "event0" file damages that one below, so "event1.r" is cut here to
        // leave neither generation readable.
        if (std::string(c.file).rfind("event0", 0) == 0) root_.writeFile(folder + "/event1.r", cutRecord);
        if (c.bytes != nullptr)
            root_.writeFile(folder + "/" + c.file, *c.bytes);
        else
            fs::remove(root_.hostOf(folder + "/" + c.file));

        RoadEventsStore store(cache(), false);
        // With "event1." damaged, "one" can come just from "event0.", which shows that the second
        // try took place.
        EXPECT_EQ(texts(store), c.after);
        if (c.after.empty()) {
            // When neither generation opens, the leftovers are deleted too, so that a later copy
            // does not carry them along.
            EXPECT_TRUE(files(store.current()->folder()).empty());
        }
        // The store goes on from what it found.
        apply(store, [](RoadEventWriter& next) { next.addEvent({2, 2}, event(u"two")); });
        std::vector<std::string> expected = c.after;
        expected.push_back("two");
        EXPECT_EQ(texts(store), expected);
    }
}

}  // namespace
}  // namespace services::traffic
