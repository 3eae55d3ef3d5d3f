// The history's two outside exchanges: the cloud account's messages and the
// settings keys of old versions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/collections/ByteBuffer.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/streams/ProtobufStreams.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "proto/cloud/FindHistory.pb.h"
#include "search/history/SearchHistory.h"
#include "search/testing/HistoryFiles.h"
#include "settings/SearchHistoryImport.h"
#include "settings/Settings.h"

namespace search {
namespace {

// Passes the length along, so a zero inside the text does not cut it short, and gives a type that
// compares directly with u"" literals.
std::u16string plain(const os::String& text) { return std::u16string(text.c_str(), text.length()); }

// What the cloud notice reported, in order. It outlives a single test, so SetUp empties it.
std::vector<std::int32_t> gExchangeNotices;

// Gives each test fresh settings, a device folder of its own and a cloud notice that only records
// its calls.
class HistoryCloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        gExchangeNotices.clear();
        SearchHistory::setCloudNotice([](std::int32_t what) { gExchangeNotices.push_back(what); });
    }
    void TearDown() override {
        // The notice is a static setting and would stay in force for later tests if it were not
        // taken off here.
        SearchHistory::setCloudNotice(nullptr);
        app::testing::dropSettings();
    }

    std::string content(const std::string& name) const { return root_.readFile("OrvalisContent/" + name); }

    // As a member it exists before SetUp runs and is removed after TearDown, so the settings are
    // made and dropped while the folder is there.
    os::testing::TempDeviceRoot root_;
};

// One item of each class, with every field the messages carry.
void fillExchangeLists(HistoryList& history, HistoryList& favourites) {
    auto crossing = std::make_unique<HistoryItem>();
    crossing->name = composedOf(os::String(u"A Road / B Road"));
    crossing->description = composedOf(os::String(u"Oldtown"));
    crossing->kind = kHistoryKindCrossing;
    crossing->type = 0x0002;
    crossing->x = -40;
    crossing->y = 50;
    crossing->scale = 9;
    // The three items are 100 seconds apart and enter the history newest first. That is already
    // the order an import sorts them into, so the lists can be compared item by item afterwards.
    crossing->time = os::DateTime::fromUnixTime(1700000300);
    crossing->points = std::make_shared<std::vector<os::Point>>(std::vector<os::Point>{{-40, 50}, {-41, 52}});

    auto fuel = std::make_unique<HistoryObjectItem>();
    // All six parts have different texts, so that two parts swapped in the exchange would show.
    fuel->a = u"Fuel";
    fuel->b = u"Main St";
    fuel->c = u"12";
    fuel->d = u"Oldtown";
    fuel->e = u"Lane County";
    fuel->f = u"brand";
    fuel->kind = 1;
    fuel->type = 0x2F01;
    fuel->x = 3;
    fuel->y = 4;
    fuel->scale = -1;
    fuel->time = os::DateTime::fromUnixTime(1700000200);
    fuel->useCount = 6;
    fuel->rebuildTexts();

    auto street = std::make_unique<HistoryStreetItem>();
    street->s1 = u"High St";
    street->s2 = u"Oldtown";
    street->kind = 2;
    street->type = 1;
    street->x = 7;
    street->y = 8;
    street->scale = 12;
    street->time = os::DateTime::fromUnixTime(1700000100);
    street->rebuildTexts();

    // The favourites are cloned first, since moving the items into the history leaves these
    // pointers null.
    favourites.push_back(fuel->clone());
    favourites.push_back(street->clone());
    // The street gets 2 uses against the fuel station's 6, which makes the favourites' order by
    // use definite.
    favourites.back()->useCount = 2;
    history.push_back(std::move(crossing));
    history.push_back(std::move(fuel));
    history.push_back(std::move(street));
}

// Puts an item into one line of text, so that a failed comparison shows which field differs. The
// time is given in whole seconds, and missing points read the same as an empty list of points.
std::u16string describeFully(const HistoryItem& item) {
    std::u16string out =
        plain(os::String::format(u"%d|%ls|%ls|%d|%d|%d,%d|%d|%u|%u|%ls", item.itemClass(), item.name.text(),
                                 item.description.text(), item.kind, item.type, item.x, item.y, item.scale,
                                 item.useCount, item.time.toUnixTime(), item.subTypeKey()));
    if (item.points) {
        for (const os::Point& p : *item.points) out += plain(os::String::format(u"|%d,%d", p.x, p.y));
    }
    return out;
}

// Keeps the list's order, so comparing two results checks the sorting as well as the contents.
std::vector<std::u16string> describeAll(const HistoryList& list) {
    std::vector<std::u16string> out;
    for (const auto& item : list) out.push_back(describeFully(*item));
    return out;
}

TEST_F(HistoryCloudTest, ExportAndImportGiveTheSameLists) {
    HistoryList history, favourites;
    fillExchangeLists(history, favourites);
    SearchHistory::save(history, favourites);
    // The file's own view: no use counts in the history list, no scale read
    // back as 65535.
    HistoryList storedHistory, storedFavourites;
    // The comparison at the end uses these reloaded lists and not the ones built above, because
    // storing alone already changes some fields.
    ASSERT_TRUE(SearchHistory::load(&storedHistory, &storedFavourites));

    proto::cloud::FindHistoryItems message;
    SearchHistory::exportForCloud(message);
    ASSERT_EQ(message.history().items_size(), 3);
    ASSERT_EQ(message.favorites().items_size(), 2);
    // The second item is the fuel station, the middle one by time. Its parts are checked one by
    // one to pin down which message field each letter goes to.
    const proto::cloud::HistoryItem& object = message.history().items(1);
    EXPECT_EQ(object.type(), proto::cloud::HISTORY_OBJECT);
    EXPECT_EQ(plain(object.object().name()), u"Fuel");
    EXPECT_EQ(plain(object.object().address_1()), u"Oldtown") << "D comes second";
    EXPECT_EQ(plain(object.object().address_3()), u"Main St") << "B comes fourth";
    EXPECT_EQ(plain(object.object().extra_text()), u"brand");
    EXPECT_EQ(object.object().item().time().seconds(), 1700000200u);
    EXPECT_EQ(message.history().items(0).single().points_size(), 2);
    EXPECT_EQ(plain(message.history().items(2).street().title()), u"High St");

    // Through the wire, into a history that held something else.
    os::ByteBuffer wire;
    // Writing the message to bytes and parsing it again shows that the presence marks and values
    // the import depends on survive the encoding.
    ASSERT_TRUE(os::protobuf::serializeToBuffer(message, wire));
    proto::cloud::FindHistoryItems received;
    ASSERT_TRUE(os::protobuf::parseFromBuffer(received, wire));
    // Empties the stored lists, so whatever is loaded later can only come from the import.
    SearchHistory::save(HistoryList(), HistoryList());
    // Forgets anything reported by the saves so far; from here on only the import could add a
    // notice.
    gExchangeNotices.clear();
    SearchHistory::importFromCloud(received);
    EXPECT_TRUE(gExchangeNotices.empty()) << "what came from the cloud is not sent back";

    HistoryList readHistory, readFavourites;
    ASSERT_TRUE(SearchHistory::load(&readHistory, &readFavourites));
    EXPECT_EQ(describeAll(readHistory), describeAll(storedHistory)) << "newest first, as they were";
    EXPECT_EQ(describeAll(readFavourites), describeAll(storedFavourites)) << "most used first, as they were";
    ASSERT_EQ(readFavourites.size(), 2u);
    EXPECT_EQ(readFavourites[0]->useCount, 6u);
}

// The message carries a history and no favourites. The history must come out sorted, and the
// stored favourite must still be there.
TEST_F(HistoryCloudTest, ImportSortsEachPartAndKeepsTheOtherList) {
    HistoryList kept;
    kept.push_back(std::make_unique<HistoryItem>());
    kept[0]->name = composedOf(os::String(u"Kept favourite"));
    kept[0]->useCount = 9;
    SearchHistory::save(HistoryList(), kept);

    proto::cloud::FindHistoryItems message;
    const struct {
        const char16_t* name;
        std::uint32_t time;
    } received[] = {{u"Older", 100}, {u"Alpha", 200}, {u"Beta", 200}};
    for (const auto& r : received) {
        proto::cloud::HistoryItem& item = *message.mutable_history()->add_items();
        item.set_type(proto::cloud::HISTORY_SINGLE);
        item.mutable_single()->set_name(os::String(r.name));
        item.mutable_single()->mutable_time()->set_seconds(r.time);
    }
    SearchHistory::importFromCloud(message);

    HistoryList history, favourites;
    ASSERT_TRUE(SearchHistory::load(&history, &favourites));
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(plain(history[0]->name.text()), u"Beta") << "equal times: the greater name first";
    EXPECT_EQ(plain(history[1]->name.text()), u"Alpha");
    EXPECT_EQ(plain(history[2]->name.text()), u"Older");
    EXPECT_EQ(history[2]->kind, 9) << "an untyped point from the cloud, as read back";
    // The import writes x and y only when a position was sent, so the item keeps the value it was
    // made with.
    EXPECT_EQ(history[2]->x, -1) << "no position given";
    ASSERT_EQ(favourites.size(), 1u);
    EXPECT_EQ(plain(favourites[0]->name.text()), u"Kept favourite");
}

// In each case a good item comes before the bad one. The exception must come before anything is
// saved, so the good item may not reach the file either.
TEST_F(HistoryCloudTest, MessagesThatDoNotFitAreRejectedAndTheFileStays) {
    struct Case {
        const char* label;
        proto::cloud::HistoryItemType type;
        int subMessage;  // 0 none, 2 single, 3 object, 4 street
        const char16_t* error;
    };
    const Case cases[] = {
        {"single without its message", proto::cloud::HISTORY_SINGLE, 3, u"Expected SingleHistoryItem"},
        {"object without its message", proto::cloud::HISTORY_OBJECT, 2, u"Expected ObjectHistoryItem"},
        {"street without its message", proto::cloud::HISTORY_STREET, 0, u"Expected StreetHistoryItem"},
        {"unknown type", static_cast<proto::cloud::HistoryItemType>(7), 2,
         u"Unknown FindHistory proto object type"},
    };
    HistoryList history, favourites;
    fillExchangeLists(history, favourites);
    SearchHistory::save(history, favourites);
    // The file's exact bytes, so that even rewriting the same lists in another form would be
    // noticed.
    const std::string before = content("History.08.bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        proto::cloud::FindHistoryItems message;
        proto::cloud::HistoryItem& good = *message.mutable_favorites()->add_items();
        good.set_type(proto::cloud::HISTORY_SINGLE);
        good.mutable_single()->set_name(os::String(u"Fine"));
        proto::cloud::HistoryItem& bad = *message.mutable_favorites()->add_items();
        bad.set_type(c.type);
        // Calling the mutable accessor is enough to create the sub-message and mark it as present,
        // with no field set. The item thus carries a sub-message that does not match its type, or
        // that no known type claims.
        if (c.subMessage == 2) bad.mutable_single();
        if (c.subMessage == 3) bad.mutable_object();
        try {
            SearchHistory::importFromCloud(message);
            // Without this the case would pass silently if the import accepted the message.
            ADD_FAILURE() << "no exception";
        } catch (const net::ProtoDataException& error) {
            EXPECT_EQ(plain(error.messageText()), std::u16string(c.error));
        }
        EXPECT_EQ(content("History.08.bin"), before);
    }
}

TEST_F(HistoryCloudTest, AHistoryThatCannotBeReadIsNotExportedAsEmpty) {
    root_.makeFolder("OrvalisContent");
    std::string bytes = testing::crcFramed(testing::HistoryBytes().u32(8).u32(0).u32(0).bytes());
    // One flipped bit is enough for the contents and the checksum to disagree, so the file exists
    // but does not load.
    bytes[9] ^= 1;
    root_.writeFile("OrvalisContent/History.08.bin", bytes);
    proto::cloud::FindHistoryItems message;
    EXPECT_THROW(SearchHistory::exportForCloud(message), net::ProtoDataException);
    // A failed export must leave the damaged file byte for byte as it was, not replace it with an
    // empty one.
    EXPECT_EQ(content("History.08.bin"), bytes);

    // A missing file is a different case from a damaged one: the export now succeeds, sends empty
    // parts and creates the file of an empty history.
    std::filesystem::remove(root_.hostOf("OrvalisContent/History.08.bin"));
    SearchHistory::exportForCloud(message);
    EXPECT_TRUE(message.has_history()) << "an empty history is sent as empty";
    EXPECT_EQ(message.history().items_size(), 0);
    EXPECT_EQ(content("History.08.bin"),
              testing::crcFramed(testing::HistoryBytes().u32(8).u32(0).u32(0).bytes()));
}

// --- the settings keys of old versions --------------------------------------------------

class HistorySettingsTest : public ::testing::Test {
protected:
    // No settings may exist at this point, because each test writes its old file first and then
    // opens its own Settings in start(). The importer has to be registered before that.
    void SetUp() override {
        app::testing::dropSettings();
        root_.makeFolder("Settings");
        settings::setSearchHistoryImporter(&SearchHistory::importFromSettings);
    }
    void TearDown() override {
        // The importer is a process-wide hook and is taken off again. The Settings object is then
        // released while the registry it was built on still exists.
        settings::setSearchHistoryImporter(nullptr);
        settings_.reset();
        app::testing::dropSettings();
    }

    // The oldest settings file: UTF-16 with a byte-order mark.
    void storeOldSettings(const std::vector<std::string>& lines) const {
        // These two bytes are the mark for little-endian UTF-16, so each character below is
        // followed by its zero high byte: 'H' is stored as 48 00. That holds for the plain ASCII
        // lines these tests write.
        std::string text = "\xFF\xFE";
        for (const std::string& line : lines) {
            for (char c : line + "\r\n") {
                text += c;
                text += '\0';
            }
        }
        root_.writeFile("Settings/settings.ini", text);
    }
    // Call it after the old file is written. Opening the store reads the old keys and lets the
    // importer take them over; saving then writes the new settings file that written() reads.
    void start() {
        settings_ = std::make_unique<settings::Settings>(registry_);
        settings_->openStore();
        registry_.storage()->save();
    }
    std::string written() const { return root_.readFile("Settings/settings.008.ini"); }

    os::testing::TempDeviceRoot root_;
    os::SettingsRegistry registry_;
    // Declared after the registry so that it would be destroyed before it, as it was built with a
    // reference to it.
    std::unique_ptr<settings::Settings> settings_;
};

// Builds the lines of an old settings file. The stated length and the number of items are separate
// arguments, and the length is always the first line, which one test relies on to remove it.
std::vector<std::string> oldHistoryKeys(int length, int items) {
    std::vector<std::string> lines = {"HistoryLength = " + std::to_string(length)};
    for (int i = 0; i < items; ++i) {
        const std::string prefix = "historyItem_" + std::to_string(i);
        lines.push_back(prefix + "_name = Place " + std::to_string(i));
        // Item 1 alone gets region 1 and type 0, to give a point without a type. Item 2, for
        // example, gets region 4, type 12034 (0x2F02), x 20 and y -2.
        lines.push_back(prefix + "_rgn = " + std::to_string(i == 1 ? 1 : 4));
        lines.push_back(prefix + "_type = " + std::to_string(i == 1 ? 0 : 0x2F00 + i));
        lines.push_back(prefix + "_pos_x = " + std::to_string(i * 10));
        lines.push_back(prefix + "_pos_y = " + std::to_string(-i));
        lines.push_back(prefix + "_scale = 3");
    }
    return lines;
}

TEST_F(HistorySettingsTest, AtMostAThousandItemsMoveIntoTheFileAndTheKeysGo) {
    // Both the stated length and the items present are above the limit, so the thousand must come
    // from the import and not from the keys running out.
    storeOldSettings(oldHistoryKeys(1500, 1500));
    start();

    HistoryList history, favourites;
    ASSERT_TRUE(SearchHistory::load(&history, &favourites));
    ASSERT_EQ(history.size(), 1000u);
    // The old keys fill both lists, each with the same limit.
    ASSERT_EQ(favourites.size(), 1000u);
    EXPECT_EQ(plain(history[0]->name.text()), u"Place 0");
    EXPECT_EQ(history[0]->kind, 4);
    EXPECT_EQ(history[0]->type, 0x2F00);
    EXPECT_EQ(history[1]->kind, kHistoryKindUntypedPoint);
    // The first thousand items are kept, numbers 0 to 999, and the later ones are dropped. The x
    // of the last is 999 * 10 = 9990.
    EXPECT_EQ(plain(history[999]->name.text()), u"Place 999");
    EXPECT_EQ(history[999]->x, 9990);
    EXPECT_EQ(history[999]->y, -999);
    EXPECT_EQ(history[999]->scale, 3);
    // The old keys hold no use count, so the favourites start at zero.
    EXPECT_EQ(favourites[999]->useCount, 0u);
    EXPECT_EQ(written().find("historyItem_"), std::string::npos);
}

TEST_F(HistorySettingsTest, AnExistingFileStaysButTheKeysGoAnyway) {
    root_.makeFolder("OrvalisContent");
    // A valid history without items. Even an empty file counts as existing and must not be filled
    // with the three old items.
    const std::string existing = testing::crcFramed(testing::HistoryBytes().u32(8).u32(0).u32(0).bytes());
    root_.writeFile("OrvalisContent/History.08.bin", existing);
    storeOldSettings(oldHistoryKeys(3, 3));
    start();
    EXPECT_EQ(root_.readFile("OrvalisContent/History.08.bin"), existing);
    // The keys are removed although nothing was taken from them, so they cannot be imported at a
    // later start.
    EXPECT_EQ(written().find("historyItem_"), std::string::npos);
}

TEST_F(HistorySettingsTest, WithoutTheLengthNothingMoves) {
    std::vector<std::string> lines = oldHistoryKeys(2, 2);
    // Removes the HistoryLength line and leaves the items' keys, so the items alone must not start
    // an import.
    lines.erase(lines.begin());
    storeOldSettings(lines);
    start();
    // Not even an empty history file may be created.
    EXPECT_FALSE(root_.existsOnHost("OrvalisContent/History.08.bin"));
}

}  // namespace
}  // namespace search
