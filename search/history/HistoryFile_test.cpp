// The history file on disk: the current version's bytes, every older
// version read, and files that do not read never written over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/testing/FreshSettings.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/StandardErrorCapture.h"
#include "base/streams/MemoryStreams.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "search/history/HistoryFile.h"
#include "search/history/SearchHistory.h"
#include "search/testing/HistoryFiles.h"

namespace search {
namespace {

using testing::crcFramed;
using testing::HistoryBytes;
using testing::oleDateOf;

constexpr std::uint32_t kSomeTime = 1700000000;  // 2023-11-14 22:13:20 UTC

// Converts to a standard string so that the checks can compare with u"" literals; the explicit
// length keeps the result independent of a terminator.
std::u16string textOf(const os::String& text) { return std::u16string(text.c_str(), text.length()); }
std::u16string textOf(const map::ComposedText& text) { return textOf(text.text()); }

// Gives each test its own device root and fresh settings, so files and options of one test do not
// reach the next. The calls to SearchHistory take no path, so the tests prepare and inspect its
// files through the helpers for OrvalisContent.
class HistoryFileTest : public ::testing::Test {
protected:
    void SetUp() override { app::testing::freshSettings(); }
    void TearDown() override { app::testing::dropSettings(); }

    void writeContent(const std::string& name, const std::string& bytes) {
        // The folder can be missing here, since the tests that loop over cases remove it before
        // each one.
        if (!root_.existsOnHost("OrvalisContent")) root_.makeFolder("OrvalisContent");
        root_.writeFile("OrvalisContent/" + name, bytes);
    }
    std::string content(const std::string& name) const { return root_.readFile("OrvalisContent/" + name); }
    bool hasContent(const std::string& name) const { return root_.existsOnHost("OrvalisContent/" + name); }

    os::testing::TempDeviceRoot root_;
};

// --- the current version -----------------------------------------------------------------

// One entry of each class, with a span, points, no scale, and use counts the
// history list must not write.
void fillGoldenLists(HistoryList& history, HistoryList& favourites) {
    auto house = std::make_unique<HistoryItem>();
    // The hex escape ends at the M, which is no hex digit, so the name holds the single unit 0x1F
    // followed by Markt. That unit is expected to survive in the text, and the name to come back
    // with its spans.
    house->name = composedOf(os::String(u"Am \x1FMarkt 3"));
    house->description = composedOf(os::String(u"Altstadt"));
    house->kind = kHistoryKindHouse;
    house->type = 0x1234;
    house->x = -1000;
    house->y = 2000;
    // Written as the byte 255 and therefore read back as 65535, not as -1.
    house->scale = -1;
    house->useCount = 5;
    house->time = os::DateTime::fromUnixTime(kSomeTime);
    // The negative coordinate shows that signs survive the trip through the unsigned 32-bit
    // writes.
    house->points = std::make_shared<std::vector<os::Point>>(std::vector<os::Point>{{1, 2}, {-3, 4}});

    auto fuel = std::make_unique<HistoryObjectItem>();
    fuel->a = u"Fuel";
    fuel->b = u"Main St";
    fuel->c = u"12";
    fuel->d = u"Oldtown";
    fuel->e = u"Lane County";
    fuel->f = u"brand";
    fuel->kind = 1;
    fuel->type = 0x2F01;
    fuel->x = 300;
    fuel->y = 400;
    fuel->scale = 5;
    fuel->useCount = 3;
    fuel->time = os::DateTime::fromUnixTime(kSomeTime + 60);
    // Has to follow the assignments above, as it derives name and description from them. The
    // golden test later compares the description read back with the one made here.
    fuel->rebuildTexts();

    auto street = std::make_unique<HistoryStreetItem>();
    street->s1 = u"High St";
    street->s2 = u"Oldtown";
    street->kind = 2;
    street->type = 1;
    street->x = 7;
    street->y = 8;
    street->scale = 12;
    street->time = os::DateTime::fromUnixTime(kSomeTime + 120);
    street->rebuildTexts();

    // The clones are taken before the originals are moved into the history list, as the pointers
    // are empty afterwards. The favourites stand in the opposite order, so mixing up the two lists
    // would show.
    favourites.push_back(fuel->clone());
    favourites.push_back(house->clone());
    // Differs from the 5 of the original, so the expected count can come only from the favourites
    // entry.
    favourites.back()->useCount = 1;
    history.push_back(std::move(house));
    history.push_back(std::move(fuel));
    history.push_back(std::move(street));
}

// Checks the format from two sides. The byte comparison catches a change made to writer and reader
// alike, which a round trip alone would miss, and the load afterwards shows that those bytes give
// the entries back.
TEST_F(HistoryFileTest, SavedFileMatchesTheGoldenBytesAndReadsBack) {
    HistoryList history, favourites;
    fillGoldenLists(history, favourites);
    SearchHistory::save(history, favourites);
    const std::string written = content("History.08.bin");

    // The golden file is found beside this source file through __FILE__, so the source tree has to
    // be reachable when the test runs.
    const std::filesystem::path golden =
        std::filesystem::path(__FILE__).parent_path() / "testdata" / "History.08.bin";
    if (const char* update = std::getenv("UPDATE_GOLDENS"); update && std::string(update) == "1") {
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete before it is opened for reading below. In such a run the comparison is made
        // with bytes just written.
        std::ofstream(golden, std::ios::binary | std::ios::trunc) << written;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << "no golden " << golden << " (UPDATE_GOLDENS=1 writes it)";
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, expected) << "the saved bytes differ from " << golden;
    // A finished save leaves no temporary file behind.
    EXPECT_FALSE(hasContent("History.08.tmp"));

    HistoryList readHistory, readFavourites;
    ASSERT_TRUE(SearchHistory::load(&readHistory, &readFavourites));
    // The sizes are asserted, not just expected, because the checks below index into both lists.
    ASSERT_EQ(readHistory.size(), 3u);
    ASSERT_EQ(readFavourites.size(), 2u);

    const HistoryItem& house = *readHistory[0];
    EXPECT_EQ(house.itemClass(), HistoryItem::kClassSingle);
    EXPECT_EQ(textOf(house.name), u"Am \x1FMarkt 3");
    EXPECT_EQ(house.name.spans(), history[0]->name.spans());
    EXPECT_FALSE(house.name.spans().empty());
    EXPECT_EQ(textOf(house.description), u"Altstadt");
    EXPECT_EQ(house.kind, kHistoryKindHouse);
    EXPECT_EQ(house.type, 0x1234);
    EXPECT_EQ(house.x, -1000);
    EXPECT_EQ(house.y, 2000);
    EXPECT_EQ(house.scale, 65535) << "no scale is stored as 255";
    EXPECT_EQ(house.useCount, 0u) << "the history list keeps no counts";
    EXPECT_EQ(house.time.toUnixTime(), kSomeTime);
    ASSERT_TRUE(house.points);
    EXPECT_EQ(*house.points, (std::vector<os::Point>{{1, 2}, {-3, 4}}));

    const auto* fuel = dynamic_cast<const HistoryObjectItem*>(readHistory[1].get());
    ASSERT_NE(fuel, nullptr);
    EXPECT_EQ(textOf(fuel->a), u"Fuel");
    EXPECT_EQ(textOf(fuel->e), u"Lane County");
    EXPECT_EQ(textOf(fuel->subTypeKey()), u"brand");
    EXPECT_EQ(textOf(fuel->name), u"Fuel");
    EXPECT_EQ(textOf(fuel->description), textOf(history[1]->description.text()));
    // An object body stores no points, so the pointer stays null instead of leading to an empty
    // vector.
    EXPECT_FALSE(fuel->points);

    const auto* street = dynamic_cast<const HistoryStreetItem*>(readHistory[2].get());
    ASSERT_NE(street, nullptr);
    EXPECT_EQ(textOf(street->name), u"High St");
    EXPECT_EQ(textOf(street->description), u"Oldtown");
    EXPECT_EQ(street->scale, 12);

    // Favourites keep their counts, 3 for the object and 1 for the house, while the same entries
    // in the history list came back with 0.
    EXPECT_EQ(readFavourites[0]->useCount, 3u);
    EXPECT_EQ(readFavourites[1]->useCount, 1u);
}

TEST_F(HistoryFileTest, FirstLoadWithoutAnyFileWritesTwoEmptyLists) {
    HistoryList history;
    // The result is false because nothing was read, yet the call leaves a valid file behind:
    // version 8 and two counts of 0, inside the checksum frame.
    EXPECT_FALSE(SearchHistory::load(&history, nullptr));
    EXPECT_TRUE(history.empty());
    EXPECT_EQ(content("History.08.bin"), crcFramed(HistoryBytes().u32(8).u32(0).u32(0).bytes()));
}

TEST_F(HistoryFileTest, UntypedPointReadsAsKindNineAndIsWrittenBackSo) {
    // In file order: version, one entry, type 0, kind 1, scale 3, x, y, use count, time, class 0,
    // two composed texts and no points. The last 0 is the count of the favourites list.
    const std::string payload = HistoryBytes()
                                    .u32(8)
                                    .u32(1)
                                    .u16(0)
                                    .u8(1)
                                    .u8(3)
                                    .s32(5)
                                    .s32(6)
                                    .u32(0)
                                    .u32(kSomeTime)
                                    .u32(0)
                                    .composed(u"Pin")
                                    .composed(u"")
                                    .u32(0)
                                    .u32(0)
                                    .bytes();
    writeContent("History.08.bin", crcFramed(payload));
    HistoryList history;
    ASSERT_TRUE(SearchHistory::load(&history, nullptr));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]->kind, kHistoryKindUntypedPoint);

    SearchHistory::save(history, HistoryList());
    const std::string saved = content("History.08.bin");
    // Tag, version and count, then the entry's type code and its kind.
    constexpr std::size_t kKindByte = 4 + 4 + 4 + 2;
    ASSERT_GT(saved.size(), kKindByte);
    // The changed kind itself is stored, so a later load gets 9 straight from the file without
    // having to derive it from kind 1 and type 0.
    EXPECT_EQ(static_cast<unsigned char>(saved[kKindByte]), kHistoryKindUntypedPoint);
}

// --- older versions ------------------------------------------------------------------

struct OldFile {
    const char* label;
    std::string name;
    std::string bytes;
    // Expected, entry by entry, of the history list: name | description | kind.
    std::vector<std::u16string> history;
    std::vector<std::u16string> favourites;
    // Is 6 for the old records, which store that byte, and 65535 where the first entry stores 255.
    std::int32_t firstScale;
    // Is 0 for versions without points, where the item's pointer is null, and 2 from version 5 on.
    std::size_t firstPoints;
};

// Versions 3 to 7: a single item, an object item and a street; before 8
// the single item's texts are plain counted texts, points come from 5 on,
// D and E from 4 on and F from 6 on; class 2 exists only here.
std::string entriesFile(std::uint32_t version) {
    HistoryBytes b;
    b.u32(version).u32(4);
    // Writes 16 common bytes and then the time, 4 bytes from version 7 on and 8 before. The caller
    // has to add the class code and the body, and captures are by reference so that everything
    // lands in the same buffer.
    const auto header = [&](std::uint16_t type, std::uint8_t kind, std::uint8_t scale, std::uint32_t use,
                            std::uint32_t time) {
        b.u16(type).u8(kind).u8(scale).s32(10).s32(20).u32(use);
        if (version >= 7) {
            b.u32(time);
        } else {
            b.f64(oleDateOf(time));
        }
    };
    // Type 0 with kind 1 is the pair that reads as kind 9, and the scale byte 255 is the one that
    // reads as 65535.
    header(0, 1, 255, 0, kSomeTime);
    b.u32(0).counted(u"Pin").counted(u"Here");
    if (version >= 5) b.u32(2).s32(1).s32(2).s32(3).s32(4);
    header(0x2F01, 1, 9, 0, kSomeTime);
    b.u32(1).counted(u"Fuel").counted(u"Main St").counted(u"12");
    // The second text is empty. The descriptions expected for versions 5 and 7 end with Oldtown,
    // so an empty part must not leave a comma behind.
    if (version >= 4) b.counted(u"Oldtown").counted(u"");
    if (version >= 6) b.counted(u"brand");
    header(0, 2, 4, 0, kSomeTime);
    b.u32(2).counted(u"Oldtown").counted(u"Main St").counted(u"12");
    header(1, 2, 4, 0, kSomeTime);
    b.u32(3).counted(u"High St").counted(u"Oldtown");
    // Begins the favourites list with its own count. Its use count of 7 sets it apart from the
    // history entries, which all store 0.
    b.u32(1);
    header(0x2F01, 1, 9, 7, kSomeTime);
    b.u32(1).counted(u"Fuel").counted(u"Main St").counted(u"12");
    if (version >= 4) b.counted(u"Oldtown").counted(u"");
    if (version >= 6) b.counted(u"brand");
    return crcFramed(b.bytes());
}

// Versions 1 and 2: fixed records, each text padded to 4 bytes from the
// start of the payload; one name of odd length shows the padding.
std::string recordsFile(std::uint32_t version) {
    HistoryBytes b;
    b.u32(version).u32(version == 1 ? 32 : 40);
    const auto record = [&](const std::u16string& name, const std::u16string& description,
                            std::uint32_t use) {
        // The type is not 0, and kind 1 is expected to come back unchanged. The name length is in
        // UTF-16 units, so Inn is stored as 3 though it takes 6 bytes.
        b.u16(0x2B04).u8(1).u8(6).s32(-5).s32(6).u32(use).u32(static_cast<std::uint32_t>(name.size()));
        if (version == 2) {
            // The reserved words are given values other than 0, and nothing in the expected
            // results depends on them.
            b.u32(static_cast<std::uint32_t>(description.size())).u32(0xAAAAAAAA).u32(0xBBBBBBBB);
        } else {
            b.u32(0xAAAAAAAA);
        }
        // Counted from the start of the payload: in version 1 the first record begins at 12 and
        // its fixed part ends at 44, Inn ends at 50 and 2 bytes of padding lead to 52. Cafe takes
        // 8 bytes and needs none. Were the padding not skipped, the next record would be read 2
        // bytes too early.
        b.f64(oleDateOf(kSomeTime)).units(name).padToFour();
        if (version == 2) b.units(description).padToFour();
    };
    b.u32(2);
    record(u"Inn", u"Old Rd", 0);
    record(u"Cafe", u"Main St", 0);
    b.u32(1);
    record(u"Bar", u"Quay", 4);
    return crcFramed(b.bytes());
}

// Puts an entry into one string, so that a whole list is compared at once and a failure prints it
// readably. An empty description leaves two bars side by side, as in Inn||1.
std::u16string describe(const HistoryItem& item) {
    return textOf(item.name) + u"|" + textOf(item.description) + u"|" +
           textOf(os::String::format(u"%d", item.kind));
}

TEST_F(HistoryFileTest, OlderVersionsAreRead) {
    // The texts added in versions 4 and 6 show as differences between neighbouring rows: Oldtown
    // joins the description between 3 and 5, and the brand text is looked for in 7 alone.
    const OldFile files[] = {
        {"version 1", "History.bin", recordsFile(1), {u"Inn||1", u"Cafe||1"}, {u"Bar||1"}, 6, 0},
        {"version 2",
         "History.bin",
         recordsFile(2),
         {u"Inn|Old Rd|1", u"Cafe|Main St|1"},
         {u"Bar|Quay|1"},
         6,
         0},
        {"version 3",
         "History.03.bin",
         entriesFile(3),
         {u"Pin|Here|9", u"Fuel|Main St, 12|1", u"12|12, Main St, Oldtown|2", u"High St|Oldtown|2"},
         {u"Fuel|Main St, 12|1"},
         65535,
         0},
        {"version 5",
         "History.05.bin",
         entriesFile(5),
         {u"Pin|Here|9", u"Fuel|Main St, 12, Oldtown|1", u"12|12, Main St, Oldtown|2", u"High St|Oldtown|2"},
         {u"Fuel|Main St, 12, Oldtown|1"},
         65535,
         2},
        {"version 7",
         "History.07.bin",
         entriesFile(7),
         {u"Pin|Here|9", u"Fuel|Main St, 12, Oldtown|1", u"12|12, Main St, Oldtown|2", u"High St|Oldtown|2"},
         {u"Fuel|Main St, 12, Oldtown|1"},
         65535,
         2},
    };
    // Set before the first load, because the texts of object items are rebuilt while a file is
    // being read. The expected descriptions, such as Main St, 12, belong to this value.
    settings::Settings::instance().OptionPA_StreetAddressFormat.set(1);
    for (const OldFile& file : files) {
        SCOPED_TRACE(file.label);
        // Each round ends with a current file on disk. It has to go, or the next round could load
        // that one instead of the older file under test.
        std::filesystem::remove_all(root_.hostOf("OrvalisContent"));
        writeContent(file.name, file.bytes);

        HistoryList history, favourites;
        ASSERT_TRUE(SearchHistory::load(&history, &favourites));
        std::vector<std::u16string> seen, seenFavourites;
        for (const auto& item : history) seen.push_back(describe(*item));
        for (const auto& item : favourites) seenFavourites.push_back(describe(*item));
        EXPECT_EQ(seen, file.history);
        EXPECT_EQ(seenFavourites, file.favourites);
        ASSERT_FALSE(history.empty());
        EXPECT_EQ(history[0]->scale, file.firstScale);
        EXPECT_EQ(history[0]->points ? history[0]->points->size() : 0u, file.firstPoints);
        EXPECT_EQ(history[0]->time.toUnixTime(), kSomeTime);
        // Both versions kept in History.bin were built with a use count of 4, the others with 7.
        EXPECT_EQ(favourites[0]->useCount, file.name == "History.bin" ? 4u : 7u);
        // In versions 1 and 2 the second entry is a plain item, so the cast gives null and the
        // check is passed over.
        if (const auto* fuel = dynamic_cast<const HistoryObjectItem*>(history[1].get())) {
            EXPECT_EQ(textOf(fuel->f), file.name == "History.07.bin" ? u"brand" : u"");
        }

        // The next change writes the current file; the old one stays.
        SearchHistory::removeAt(0, false);
        EXPECT_EQ(content(file.name), file.bytes);
        HistoryList after;
        ASSERT_TRUE(SearchHistory::load(&after, nullptr));
        EXPECT_EQ(after.size(), file.history.size() - 1);
        EXPECT_TRUE(hasContent("History.08.bin"));
    }
}

TEST_F(HistoryFileTest, AnEntryThatDoesNotReadEndsItsListOnly) {
    struct Case {
        const char* label;
        std::string tail;
    };
    // Each tail follows a complete header, so the failure lies in the class code or the body.
    // Class 4 matches no case of the switch; a count of 0x7FFFFFFF units is refused against the
    // bytes left before any text is read; class 2 is accepted only below version 8.
    const Case cases[] = {
        {"unknown class", HistoryBytes().u32(4).bytes()},
        {"text count beyond the data", HistoryBytes().u32(3).u32(0x7FFFFFFF).bytes()},
        {"class 2 in the current version",
         HistoryBytes().u32(2).counted(u"a").counted(u"b").counted(u"c").bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HistoryBytes b;
        // The count promises two entries: a good street first, then the one that breaks off.
        b.u32(8).u32(2);
        b.u16(1).u8(2).u8(3).s32(1).s32(2).u32(0).u32(kSomeTime).u32(3).counted(u"Good").counted(u"");
        b.u16(1).u8(2).u8(3).s32(1).s32(2).u32(0).u32(kSomeTime).raw(c.tail);
        // The bytes go in without tag and checksum, since readHistoryPayload starts at the version
        // number.
        os::CMemoryInputStream in(b.bytes().data(), static_cast<std::uint32_t>(b.bytes().size()));
        HistoryList history, favourites;
        EXPECT_EQ(readHistoryPayload(in, &history, &favourites), HistoryRead::kCut);
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(textOf(history[0]->name), u"Good");
        EXPECT_TRUE(favourites.empty()) << "the second list is not read after a cut first one";
    }
}

// --- files that do not read -------------------------------------------------------------

class DamagedHistoryTest : public HistoryFileTest {
protected:
    // A member of the derived class, so it is built after the temporary root of the base and
    // destroyed before it.
    app::testing::QuietApplication application_;
};

// The search goes on one character after each match, so overlapping matches count too: aa occurs
// twice in aaa.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Follows one damaged file through a load and two changes. The load reports what it could read and
// touches nothing; the changes then keep the file under another name, write a new one and give a
// single message.
TEST_F(DamagedHistoryTest, ADamagedFileIsKeptAsideAndToldOnce) {
    struct Case {
        const char* label;
        std::string bytes;
        bool readsSomething;
    };
    std::string badCrc = crcFramed(HistoryBytes().u32(8).u32(0).u32(0).bytes());
    // Byte 8 lies in the history count, behind 4 bytes of tag and 4 of version, so both of these
    // stay right and it is the checksum that no longer fits.
    badCrc[8] ^= 1;
    // The second case has a correct checksum, so it is refused for its version alone. In the third
    // the second entry stops after its 2-byte type, and the load still counts as a success because
    // the first entry was kept.
    const Case cases[] = {
        {"bad CRC", badCrc, false},
        {"unknown version", crcFramed(HistoryBytes().u32(9).u32(0).u32(0).bytes()), false},
        {"cut entry",
         crcFramed(HistoryBytes()
                       .u32(8)
                       .u32(2)
                       .u16(1)
                       .u8(2)
                       .u8(3)
                       .s32(1)
                       .s32(2)
                       .u32(0)
                       .u32(kSomeTime)
                       .u32(3)
                       .counted(u"Kept")
                       .counted(u"")
                       .u16(0)
                       .bytes()),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(root_.hostOf("OrvalisContent"));
        writeContent("History.08.bin", c.bytes);

        // Set up before the load, so that a message from any of the calls that follow is counted.
        app::testing::StandardErrorCapture errors;
        HistoryList history;
        EXPECT_EQ(SearchHistory::load(&history, nullptr), c.readsSomething);
        EXPECT_EQ(content("History.08.bin"), c.bytes) << "a load changes nothing";
        SearchHistory::addPlace(os::String(u"Station"), os::String(), os::Point{1, 1}, -1, 4, 0x2F00);
        // A second change shows that the message is not repeated and that the file set aside is
        // not replaced by the new one.
        SearchHistory::addPlace(os::String(u"Harbour"), os::String(), os::Point{2, 2}, -1, 4, 0x2F00);
        const std::string told = errors.text();

        EXPECT_EQ(content("History.08.bad"), c.bytes) << "the damaged file is kept whole";
        // What did read of the damaged file stays in the new one.
        HistoryList after;
        ASSERT_TRUE(SearchHistory::load(&after, nullptr));
        // Two places were added, and the third entry is the one saved from the cut file. New
        // places go to the front, which gives Harbour, Station, Kept.
        ASSERT_EQ(after.size(), c.readsSomething ? 3u : 2u);
        EXPECT_EQ(textOf(after[0]->name), u"Harbour");
        if (c.readsSomething) {
            EXPECT_EQ(textOf(after[2]->name), u"Kept");
        }
        EXPECT_EQ(occurrences(told, "History.08.bad"), 1u) << told;
    }
}

// Here no load comes first, so the save itself has to notice the damage before it replaces the
// file.
TEST_F(DamagedHistoryTest, ASaveFromOutsideKeepsADamagedFileToo) {
    std::string bytes = crcFramed(HistoryBytes().u32(8).u32(0).u32(0).bytes());
    // Byte 10 also belongs to the history count, so tag and version are intact and the checksum is
    // wrong.
    bytes[10] ^= 4;
    writeContent("History.08.bin", bytes);
    app::testing::StandardErrorCapture errors;
    SearchHistory::save(HistoryList(), HistoryList());
    EXPECT_EQ(content("History.08.bad"), bytes);
    // The lists given to save were empty, so the new file is the same as the undamaged form of the
    // old one.
    EXPECT_EQ(content("History.08.bin"), crcFramed(HistoryBytes().u32(8).u32(0).u32(0).bytes()));
    EXPECT_EQ(occurrences(errors.text(), "History.08.bad"), 1u);
}

}  // namespace
}  // namespace search
