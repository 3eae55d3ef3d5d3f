// The records an import makes before they reach the store, and the opening
// of an exchange file: a file that does not open says why unless quiet, one
// that opens is taken by the format its content shows or by none.
#include "tracks/exchange/WaypointImport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"
#include "tracks/waypoints/Waypoint.h"
#include "tracks/waypoints/WaypointStore.h"
#include "ui/dialogs/DialogHooks.h"

namespace tracks {
namespace {

// The error box hook is a plain function and can't carry a fixture with it, so the messages are
// collected in a static that outlives each test.
std::vector<std::string>& importErrors() {
    static std::vector<std::string> errors;
    return errors;
}

void recordImportError(const os::String& /*caption*/, const os::String& text) {
    importErrors().push_back(os::testing::toUtf8(text));
}

class WaypointImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list is shared by the tests of this suite, so messages of an earlier one are dropped
        // first.
        importErrors().clear();
        ui::setErrorBox(&recordImportError);
    }
    // Takes the recorder out again, so that later tests don't report into this list.
    void TearDown() override { ui::setErrorBox(nullptr); }

    os::testing::TempDeviceRoot root_;
};

TEST_F(WaypointImportTest, AppendedRecordsAreBlankAndStayOutOfTheStore) {
    WaypointStore store;
    // Read before the records are made; together with the second reading below it brackets their
    // time stamp, which can't be known exactly.
    const std::uint32_t before = os::DateTime(true).toUnixTime();
    StoreWaypointImportList list(store);
    Waypoint* first = list.append();
    Waypoint* second = list.append();
    ASSERT_NE(first, nullptr);
    // Each append must make a record of its own, not hand out the same one again.
    ASSERT_NE(first, second);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.at(0), first);
    EXPECT_EQ(list.at(1), second);

    EXPECT_EQ(first->position, os::Point());
    EXPECT_TRUE(first->name.isEmpty()) << "an imported name is not numbered by the store";
    EXPECT_TRUE(first->description.isEmpty());
    EXPECT_FALSE(first->hasAltitude());
    EXPECT_EQ(first->type(), Waypoint::kDefaultType);
    EXPECT_EQ(first->labelMode(), 1);
    EXPECT_GE(first->time.toUnixTime(), before);
    EXPECT_LE(first->time.toUnixTime(), os::DateTime(true).toUnixTime());
    EXPECT_EQ(store.head(), nullptr) << "appending adds nothing to the store";

    // Both first and second dangle from here on, so nothing below may use them.
    list.freeAll();
    EXPECT_EQ(list.size(), 0u);
    // Records left in the list go with it (the leak checker watches).
    list.append();
}

TEST_F(WaypointImportTest, ReleasedRecordsAreTheCallers) {
    WaypointStore store;
    std::vector<Waypoint*> taken;
    {
        StoreWaypointImportList list(store);
        list.append()->name = u"kept";
        // After this the list owns nothing, and its destructor at the closing brace must leave the
        // record alive; the name is read after that point to show it.
        taken = list.release();
        EXPECT_EQ(list.size(), 0u);
    }
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(os::testing::toUtf8(taken[0]->name), "kept");
    // The record is handed to the store, and the test deletes nothing itself.
    store.addOrMerge(taken[0]);
    ASSERT_NE(store.head(), nullptr);
    EXPECT_EQ(os::testing::toUtf8(store.head()->name), "kept");
}

TEST_F(WaypointImportTest, OpeningFindsTheFormatFromTheContentOrSaysWhyItCannot) {
    // A GPX track behind a name of another format, and a text no format takes.
    root_.writeFile("drive.plt",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\"><trk><trkseg>"
                    "<trkpt lat=\"50.1\" lon=\"8.6\"/></trkseg></trk></gpx>\n");
    // The name promises GPX but the content doesn't, so a choice made by extension would wrongly
    // open it.
    root_.writeFile("notes.gpx", "These are not the points you are looking for, not even close.\n");
    const std::unique_ptr<os::FormatList> formats = makeTrackImportFormats();

    struct Case {
        const char16_t* path;
        bool quiet;
        bool opens;
        std::size_t errors;
    };
    const Case cases[] = {
        {u"\\drive.plt", false, true, 0},
        {u"\\notes.gpx", false, false, 0},
        {u"\\missing.gpx", true, false, 0},
        {u"\\missing.gpx", false, false, 1},
    };
    // The cases separate two kinds of null: notes.gpx opens but is refused without a message,
    // while missing.gpx fails to open and reports once, or not at all when quiet.
    for (const Case& c : cases) {
        SCOPED_TRACE(os::testing::toUtf8(os::String(c.path)) + (c.quiet ? " quiet" : ""));
        // Cleared per case, so the expected count is that of this one call.
        importErrors().clear();
        std::unique_ptr<ExchangeReader> reader = openExchangeFile(os::String(c.path), *formats, c.quiet);
        EXPECT_EQ(reader != nullptr, c.opens);
        // Stops the test on a wrong count, since the next check reads element 0.
        ASSERT_EQ(importErrors().size(), c.errors);
        if (c.errors > 0) {
            EXPECT_FALSE(importErrors()[0].empty()) << "the failure's own message";
        }
        if (reader) {
            app::GpsFix fix;
            ASSERT_TRUE(reader->readPoint(fix));
            // Near 50 a float is off by up to about 2e-6, so 1e-5 allows for rounding but not for
            // a wrong value.
            EXPECT_NEAR(fix.latitude, 50.1, 1e-5);
        }
    }
}

}  // namespace
}  // namespace tracks
