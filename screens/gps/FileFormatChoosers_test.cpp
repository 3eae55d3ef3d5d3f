/*
 * Tests the format choosers, their row builders and the street line against a scripted picker
 * instead of a real dialog. The fixture's picker installs itself in FileDlg; a test registers
 * formats, sets the answer the picker should give, calls a chooser and then compares the recorded
 * runs and rows. Formats are checked by address and rows as flat text. The street tests and the
 * last test run without the fixture: the first of these needs global settings, the other needs
 * that no picker is installed.
 */
#include "screens/gps/FileFormatChoosers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/files/FileFormat.h"
#include "base/testing/Printers.h"
#include "base/testing/RefusingHeap.h"
#include "map/formats/objects/ComposedText.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "settings/Settings.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// Each row as "name|mask|extension".
std::vector<std::string> rowTexts(const screens::FilterRows& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(toUtf8(os::String(row->name.text)) + "|" + toUtf8(row->first) + "|" +
                      toUtf8(row->second));
    return out;
}

FormatPointers listOf(const std::vector<const os::FileType*>& formats) {
    FormatPointers list;
    // A refused push fails the calling test here, rather than showing up later as a puzzling
    // missing row.
    for (const os::FileType* format : formats) EXPECT_TRUE(list.pushBack(format));
    return list;
}

// Answers as scripted and keeps what each run was given.
class ScriptedPicker final : public screens::FilePicker {
public:
    // FileDlg holds a bare pointer to this object, so the destructor has to take it out again. Two
    // pickers alive at once would disturb each other: the first one destroyed leaves FileDlg with
    // none.
    ScriptedPicker() { screens::FileDlg::install(this); }
    ~ScriptedPicker() override { screens::FileDlg::install(nullptr); }

    bool open(const os::String& key, const screens::FilterRows& rows, os::String& path) override {
        record("open", key, rows, path);
        // A negative row plays a cancelled dialog: the run is still recorded, but the path is left
        // alone.
        if (answerRow < 0) return false;
        path = os::String(answerPath);
        return true;
    }
    std::int32_t save(const os::String& key, const screens::FilterRows& rows, os::String& path,
                      std::int32_t preselected) override {
        // Recorded before the path is overwritten, so runs holds the path the picker was started
        // with and not the one it answered.
        record("save", key, rows, path);
        preselectedRow = preselected;
        if (answerRow >= 0) path = os::String(answerPath);
        return answerRow;
    }

    std::int32_t answerRow = 0;
    const char16_t* answerPath = u"\\Tracks\\chosen.gpx";
    std::vector<std::string> runs;
    std::vector<std::string> rows;
    // Starts at a value that is neither a row nor the usual -1, so a save that never reached the
    // picker cannot pass for one that started at row 0.
    std::int32_t preselectedRow = -2;

private:
    void record(const char* mode, const os::String& key, const screens::FilterRows& given,
                const os::String& path) {
        runs.push_back(std::string(mode) + " " + toUtf8(key) + " at " + toUtf8(path));
        // Only the rows of the latest run are kept, while runs grows with each call.
        rows = rowTexts(given);
    }
};

class FileFormatChoosersTest : public ::testing::Test {
protected:
    // Returns the very pointer that was registered, since the save tests compare the chosen format
    // by address.
    os::FileType* add(const char16_t* name, const char16_t* mask, const char16_t* extension) {
        auto* type = new os::FileType(os::TrText{name, nullptr}, os::String(mask), os::String(extension));
        registry_.add(type);
        return type;
    }

    ScriptedPicker picker_;
    os::FormatList registry_;
    os::String path_{u"\\Tracks"};
};

TEST_F(FileFormatChoosersTest, OpenChooserOffersAllFormatsThenEachFormatWithAMask) {
    add(u"GPX", u"*.gpx", u"gpx");
    // Its empty mask keeps this format out of the open rows and the joined masks, although it is
    // registered between two that appear.
    add(u"Raw", u"", u"raw");
    add(u"KML", u"*.kml", u"kml");
    EXPECT_TRUE(chooseFileToOpen(os::String(u"DemoTrack"), path_, registry_));
    EXPECT_EQ(picker_.runs, std::vector<std::string>{"open DemoTrack at \\Tracks"});
    EXPECT_EQ(picker_.rows,
              (std::vector<std::string>{"All formats||*.gpx;*.kml", "GPX|*.gpx|gpx", "KML|*.kml|kml"}));
    EXPECT_EQ(toUtf8(path_), "\\Tracks\\chosen.gpx");

    picker_.answerRow = -1;
    os::String kept(u"\\Tracks\\old.gpx");
    EXPECT_FALSE(chooseFileToOpen(os::String(u"DemoTrack"), kept, registry_));
    EXPECT_EQ(toUtf8(kept), "\\Tracks\\old.gpx");
}

TEST_F(FileFormatChoosersTest, OpenRowsTakeEachFormatOnceAndJoinTheMasksWithoutSeparatorsAtTheEnds) {
    os::FileType* gpx = add(u"GPX", u"*.gpx", u"gpx");
    os::FileType* none = add(u"None", u"", u"");
    os::FileType* nmea = add(u"NMEA", u"*.nmea", u"nmea");
    struct Case {
        std::vector<const os::FileType*> formats;
        std::vector<std::string> expected;
    };
    // In the second case the repeated GPX and NMEA fall away as duplicates and None for its empty
    // mask, which leaves two rows in order of first appearance. The last two cases show that the
    // "All formats" row is there even when no format qualifies.
    const Case cases[] = {
        {{gpx}, {"All formats||*.gpx", "GPX|*.gpx|gpx"}},
        {{gpx, nmea, gpx, none, nmea}, {"All formats||*.gpx;*.nmea", "GPX|*.gpx|gpx", "NMEA|*.nmea|nmea"}},
        {{none}, {"All formats||"}},
        {{}, {"All formats||"}},
    };
    for (const Case& c : cases) {
        screens::FilterRows rows;
        addOpenFilterRows(rows, listOf(c.formats));
        EXPECT_EQ(rowTexts(rows), c.expected);
    }
}

TEST_F(FileFormatChoosersTest, AFormatTheListHasNoRoomForIsLeftOutAndTheWalkGoesOn) {
    add(u"GPX", u"*.gpx", u"gpx");
    os::FileType* kml = add(u"KML", u"*.kml", u"kml");
    os::FileType* nmea = add(u"NMEA", u"*.nmea", u"nmea");
    FormatPointers none;
    FormatPointers later;
    {
        os::testing::RefusingHeap heap;
        // With everything refused, the walk makes three failing pushes, one per format, and the
        // request count is divided by 3 below. If one failing push asked the heap 4 times, 12
        // requests would give 4.
        heap.refuseAll(true);
        // The registry has formats even though none could be listed.
        EXPECT_TRUE(collectFormats(registry_, none));
        // A refused push asks the heap again after each release step:
        // refuse just as many requests as the first format's push makes, so
        // that the next format's push finds room for it and the one after.
        const std::uint32_t oneFailedPush = heap.requests() / 3;
        heap.refuseAll(false);
        heap.refuseNext(oneFailedPush);
        EXPECT_TRUE(collectFormats(registry_, later));
    }
    EXPECT_EQ(none.size(), 0u);
    // GPX met the refusals, so the list begins with the second registered format. The size has to
    // be asserted before the elements are read.
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0], kml);
    EXPECT_EQ(later[1], nmea);
}

TEST_F(FileFormatChoosersTest, EmptyRegistryReturnsAtOnceWithoutThePicker) {
    EXPECT_FALSE(chooseFileToOpen(os::String(u"DemoTrack"), path_, registry_));
    EXPECT_EQ(chooseFileToSave(os::String(u"WptExportFormat"), path_, registry_, nullptr), nullptr);
    EXPECT_TRUE(picker_.runs.empty());
    EXPECT_EQ(toUtf8(path_), "\\Tracks");
}

TEST_F(FileFormatChoosersTest, SaveChooserListsEveryFormatAndStartsAtThePreselectedOne) {
    os::FileType* gpx = add(u"GPX", u"*.gpx", u"gpx");
    os::FileType* raw = add(u"Raw", u"", u"raw");
    os::FileType* kml = add(u"KML", u"*.kml", u"kml");
    // Never registered, so the search for it runs off the end of three formats and the expected
    // start row is 3.
    os::FileType elsewhere(os::TrText{u"CSV", nullptr}, os::String(u"*.csv"), os::String(u"csv"));

    struct Case {
        const os::FileType* preselected;
        std::int32_t expectedRow;
    };
    for (const Case& c : {Case{nullptr, 0}, Case{kml, 2}, Case{raw, 1}, Case{&elsewhere, 3}}) {
        // Row 1 is Raw, which has no mask. Getting it back proves that saving keeps such formats;
        // had they been dropped as for opening, row 1 would be KML.
        picker_.answerRow = 1;
        os::String path(u"\\Out");
        EXPECT_EQ(chooseFileToSave(os::String(u"TripExportFormat"), path, registry_, c.preselected), raw);
        EXPECT_EQ(picker_.preselectedRow, c.expectedRow);
        EXPECT_EQ(picker_.rows, (std::vector<std::string>{"GPX|*.gpx|gpx", "Raw||raw", "KML|*.kml|kml"}));
        EXPECT_EQ(toUtf8(path), "\\Tracks\\chosen.gpx");
    }
    EXPECT_EQ(picker_.runs.back(), "save TripExportFormat at \\Out");

    picker_.answerRow = 0;
    EXPECT_EQ(chooseFileToSave(os::String(u"TripExportFormat"), path_, registry_, kml), gpx);
    // Cancelled, or a row the picker should not have had: nothing chosen.
    for (std::int32_t answer : {-1, 3}) {
        picker_.answerRow = answer;
        os::String path(u"\\Out");
        EXPECT_EQ(chooseFileToSave(os::String(u"TripExportFormat"), path, registry_, nullptr), nullptr);
        EXPECT_EQ(toUtf8(path), "\\Out");
    }
}

TEST(StreetAndHouse, FollowTheAddressOrderAndTakeTheNameThatCarriesTheNumber) {
    struct Case {
        const char* name;
        std::int32_t format;  // OptionPA_StreetAddressFormat
        const char16_t* street;
        const char16_t* house;
        bool houseInName;
        const char* expected;
    };
    // Format 0 puts the house first and 1 the street. In the third case the flag makes the name
    // "12a Market Hall" stand in for the house number "12". With one part empty the other appears
    // without a comma.
    const Case cases[] = {
        {"house first by default", 0, u"High Street", u"12", false, "12, High Street"},
        {"street first", 1, u"High Street", u"12", false, "High Street, 12"},
        {"the name carries the number", 1, u"High Street", u"12", true, "High Street, 12a Market Hall"},
        {"no house", 0, u"High Street", u"", false, "High Street"},
        {"no street", 1, u"", u"12", false, "12"},
        {"nothing", 1, u"", u"", false, ""},
    };
    // The address order is read from the global settings, so they have to exist before the loop
    // sets the option, and they are dropped at the end.
    app::testing::freshSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings::Settings::instance().OptionPA_StreetAddressFormat.set(c.format);
        map::ObjectInfo item;
        item.name = os::String(u"12a Market Hall");
        item.street = os::String(c.street);
        item.houseNumber = os::String(c.house);
        // The flag is set or cleared explicitly, so no case depends on the flags a new ObjectInfo
        // starts with.
        item.flags = (c.houseInName) ? (item.flags | map::ObjectInfo::kFlagHouseInName)
                                     : (item.flags & ~map::ObjectInfo::kFlagHouseInName);
        map::ComposedText out;
        // The output starts with old text, so each case also proves that the formatter replaces
        // what was there instead of adding to it.
        out.append(os::String(u"left over"), os::String());
        formatStreetAndHouse(item, out);
        EXPECT_EQ(toUtf8(out.text()), c.expected);
    }
    app::testing::dropSettings();
}

// No ScriptedPicker is alive here. Both calls then answer as if the user had cancelled, false and
// -1, and the path keeps its value.
TEST(FileDlgWithoutPicker, NothingCanBeChosen) {
    screens::FilterRows rows;
    os::String path(u"\\Tracks");
    EXPECT_FALSE(screens::FileDlg::run(os::String(u"DemoTrack"), rows, path));
    EXPECT_EQ(screens::FileDlg::runSave(os::String(u"DemoTrack"), rows, path, 0), -1);
    EXPECT_EQ(toUtf8(path), "\\Tracks");
}

}  // namespace
}  // namespace screens
