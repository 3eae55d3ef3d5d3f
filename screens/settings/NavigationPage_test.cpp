// The Navigation page over the program's settings: the rows it has for what
// the current map can route (vehicle limits, highways, the optimisation row)
// and for the vehicle, its focus order and the controls that only touch
// reaches, and the trips warning over a trip store whose storage is missing
// or comes back.
#include "screens/settings/NavigationPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/testing/Printers.h"
#include "screens/settings/VehicleParameters.h"
#include "screens/testing/RoutePageFixture.h"
#include "tracks/trips/TripManager.h"
#include "tracks/trips/TripRecord.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/TrackBar.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// Checks the Navigation page's rows, focus order and trips warning without drawing anything, by
// setting the vehicle, the map features and the trip store's state and then building the page over
// them. Whether a row exists depends on the map at construction, while whether it is shown also
// depends on the vehicle and can change later, so the tests look at the two separately. Switches
// are operated by writing their state and handing the page the matching command. The trips tests
// add a store and an observer that decides whether an attempt to write again succeeds.
class NavigationPageTest : public testing::RoutePageFixture {
protected:
    // The user flips a switch of the page: the switch writes its setting and
    // the page hears of the changed value.
    static void flip(NavigationPageDlg& page, ui::SwitchRow* row) {
        row->setChecked(row->isChecked() ? 0 : 1);
        // Setting the switch from code does not by itself stand in for the user's action here; the
        // page looks at the warning again when this command reaches it.
        ui::Command changed(9, row);
        page.onWidgetCommand(row, changed);
    }
};

TEST_F(NavigationPageTest, TheRowsFollowWhatTheMapsCanRouteAndTheVehicle) {
    // The feature bits add up: 0x45 is 0x40 (highways) with 0x04 (vehicle limits) and 0x01, the
    // bit that brings the optimisation row. The case without a map must stay first, because later
    // cases leave their map open.
    const struct Case {
        const char* what;
        bool map;
        std::uint32_t features;
        std::uint32_t vehicle;
        bool limits;       // the vehicle parameter list is there
        bool limitsShown;  // ... and shown
        bool highways;     // "Avoid highways" is there
        bool highwaysShown;
        bool tollsShown;
        bool optimizationShown;
    } cases[] = {
        {"no map", false, 0, 2, false, false, false, false, true, false},
        {"maps with limits, a truck", true, 0x04, 7, true, true, false, false, true, false},
        {"maps with limits, the user's truck", true, 0x04, 10, true, true, false, false, true, false},
        {"maps with limits, a car: present but hidden", true, 0x04, 2, true, false, false, false, true,
         false},
        {"maps that avoid highways, a car", true, 0x40, 2, false, false, true, true, true, false},
        {"maps that avoid highways, a pedestrian", true, 0x40, 0, false, false, true, false, false, false},
        {"everything, a bicycle", true, 0x45, 1, true, false, true, false, false, true},
        {"everything, a truck", true, 0x45, 8, true, true, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Vehicle and map are set before the page is built, so each case tests what the
        // constructor decides and not a later update.
        s().RoutingVehicle.set(c.vehicle);
        if (c.map) useMap(c.features);
        NavigationPageDlg page(nullptr);
        // A wrong answer ends the test here, since the lines below dereference the list when the
        // case expects one.
        ASSERT_EQ(page.parameterList() != nullptr, c.limits);
        if (c.limits) {
            EXPECT_EQ(!page.parameterList()->isHidden(), c.limitsShown);
        }
        ASSERT_EQ(page.avoidHighwaysRow() != nullptr, c.highways);
        if (c.highways) {
            EXPECT_EQ(!page.avoidHighwaysRow()->isHidden(), c.highwaysShown);
        }
        EXPECT_EQ(!page.avoidTollRoadsRow()->isHidden(), c.tollsShown);
        EXPECT_EQ(!page.optimizationRow()->isHidden(), c.optimizationShown);
        // Only 0x80 adds the third option, and no case has that bit; 0xC5, used in the next test,
        // does.
        EXPECT_EQ(page.avoidRoadsRow()->optionCount(), 2u) << "no vignette data";
    }
}

// Hidden rows remain children of their box, so the counts and positions here hold whichever rows
// the vehicle leaves visible.
TEST_F(NavigationPageTest, TheSectionsHoldTheirRowsInOrder) {
    useMap(0xC5);
    NavigationPageDlg page(nullptr);
    ui::Widget* column = page.content();
    ASSERT_EQ(column->childCount(), 5u);
    // Yields null for a child that is not a labelled row, such as the avoided-countries button at
    // index 2, so each frame is checked before use.
    auto frame = [&](std::uint32_t i) { return dynamic_cast<ui::LabeledRow*>(column->childAt(i)); };
    ASSERT_NE(frame(0), nullptr);
    EXPECT_EQ(frame(0)->control(), page.vehicleRow()->outer());
    ASSERT_NE(frame(1), nullptr);
    EXPECT_FALSE(frame(1)->hasCaption());
    const ui::Widget* firstSection[] = {page.parameterList(),        page.routingStyleRow(),
                                        page.optimizationRow(),      page.avoidTollRoadsRow(),
                                        page.avoidHighwaysRow(),     page.avoidRoadsRow(),
                                        page.guidancePromptSlider(), page.lockOnRoadSlider()};
    ui::Widget* box = frame(1)->control();
    // Must hold before the loop runs, which would otherwise read past the end of the expected
    // rows.
    ASSERT_EQ(box->childCount(), std::size(firstSection));
    for (std::uint32_t i = 0; i < box->childCount(); ++i) EXPECT_EQ(box->childAt(i), firstSection[i]) << i;
    EXPECT_EQ(page.avoidRoadsRow()->optionCount(), 3u) << "the maps know of vignettes";
    EXPECT_EQ(column->childAt(2), page.avoidedCountriesButton());
    EXPECT_EQ(toUtf8(page.avoidedCountriesButton()->caption()), "Avoided countries");
    const struct Section {
        std::uint32_t index;
        const char* caption;
        std::vector<const ui::Widget*> rows;
    } sections[] = {
        {3, "Rerouting", {page.offRouteSlider(), page.autoRerouteSlider()}},
        {4, "Trips", {page.tripsRecordSwitch(), page.currentTripSwitch(), page.tripsWarning()}},
    };
    for (const Section& section : sections) {
        SCOPED_TRACE(section.caption);
        ASSERT_NE(frame(section.index), nullptr);
        ASSERT_TRUE(frame(section.index)->hasCaption());
        EXPECT_EQ(toUtf8(frame(section.index)->captionLabel()->text()), section.caption);
        ui::Widget* rows = frame(section.index)->control();
        ASSERT_EQ(rows->childCount(), section.rows.size());
        for (std::uint32_t i = 0; i < rows->childCount(); ++i)
            EXPECT_EQ(rows->childAt(i), section.rows[i]) << i;
    }
    EXPECT_EQ(toUtf8(page.tripsRecordSwitch()->caption()), "Trips record");
    EXPECT_EQ(toUtf8(page.currentTripSwitch()->caption()), "Show current trip");
    EXPECT_EQ(toUtf8(page.tripsWarning()->text()), "No access to sdcard, can not write trips data.");
}

// Compares the focus list entry by entry first, then walks it with the focus keys, because a
// listed widget can still be skipped while it is hidden.
TEST_F(NavigationPageTest, TheFocusKeysReachTheListedRowsInOrderAndNothingElse) {
    useMap(0xC5);
    s().RoutingVehicle.set(7);
    NavigationPageDlg page(nullptr);
    ui::Widget* root = page.root();
    // Left out are the rows that only touch reaches. The lock-on-road slider is in the list
    // although it is hidden here, so it has its place when shown.
    const ui::Widget* order[] = {
        page.vehicleRow(),
        page.routingStyleRow()->optionAt(0),
        page.routingStyleRow()->optionAt(1),
        page.optimizationRow()->optionAt(0),
        page.optimizationRow()->optionAt(1),
        page.avoidTollRoadsRow()->optionAt(0),
        page.avoidRoadsRow()->optionAt(0),
        page.avoidRoadsRow()->optionAt(1),
        page.avoidRoadsRow()->optionAt(2),
        page.guidancePromptSlider()->trackBar(),
        page.lockOnRoadSlider()->trackBar(),
        page.offRouteSlider()->trackBar(),
        page.leftButton,
        page.rightButton,
    };
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(order)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(root->focusListAt(i), order[i]);
    }
    // Around the whole chain with the focus keys.
    page.setScreenSize(800, 480);
    // The starting row is not put into the set. It gets there only when the walk comes round to it
    // again, so finding it below proves that the chain closes.
    std::set<const ui::Widget*> reached;
    ASSERT_TRUE(root->setFocus(page.vehicleRow()));
    for (std::int32_t i = 0; i < 200; ++i) {
        ui::Widget* next = root->focusNext(nullptr);
        // Stops at the end of the chain or at the first widget met a second time; the limit of 200
        // only bounds the loop.
        if (next == nullptr || !reached.insert(next).second) break;
    }
    EXPECT_EQ(reached.count(page.vehicleRow()), 1u);
    EXPECT_EQ(reached.count(page.offRouteSlider()->trackBar()), 1u);
    EXPECT_EQ(reached.count(page.lockOnRoadSlider()->trackBar()), 0u)
        << "hidden without the developer switch";
    const struct TouchOnly {
        const char* what;
        const ui::Widget* widget;
    } touchOnly[] = {
        {"automatic reroute", page.autoRerouteSlider()->trackBar()},
        {"avoided countries", page.avoidedCountriesButton()},
        {"trips record", page.tripsRecordSwitch()},
        {"current trip", page.currentTripSwitch()},
        {"avoid highways", page.avoidHighwaysRow()->optionAt(0)},
        {"vehicle width", page.parameterList()->row(VehicleParameterRow::kWidth)},
    };
    for (const TouchOnly& t : touchOnly) EXPECT_EQ(reached.count(t.widget), 0u) << t.what;
}

TEST_F(NavigationPageTest, AVehicleChangedWhileThePageIsOpenAsksTheMapsAgain) {
    s().RoutingVehicle.set(2);
    useMap(0x45);
    NavigationPageDlg page(nullptr);
    page.setScreenSize(800, 480);
    EXPECT_FALSE(page.optimizationRow()->isHidden());
    EXPECT_TRUE(page.parameterList()->isHidden());

    // Now the map routes no short way for the new vehicle.
    opener_.features = 0x44;
    // Position 1 in the row is not the vehicle's number: the setting becomes 0.
    page.vehicleRow()->setCurrent(1);  // "Pedestrian"
    EXPECT_EQ(s().RoutingVehicle.get(), 0u);
    takeCommands();
    EXPECT_TRUE(page.optimizationRow()->isHidden());
    EXPECT_TRUE(page.avoidTollRoadsRow()->isHidden());
    // The maps can still avoid highways (0x40 is in 0x44); the row is hidden because of the
    // pedestrian.
    EXPECT_TRUE(page.avoidHighwaysRow()->isHidden());

    // Changes the setting without going through the page's own row, so the page has to notice it
    // from the setting. The limits can appear for vehicle 9 because their list was created with
    // the page, while a car was chosen.
    writeElsewhere(s().RoutingVehicle, 9u);
    takeCommands();
    EXPECT_FALSE(page.parameterList()->isHidden());
    EXPECT_FALSE(page.avoidTollRoadsRow()->isHidden());
}

// Adds a trip store whose storage can be taken away and either stays away or comes back when the
// store tries again. The observer holds a reference to the store, so it has to be dropped before
// the store is destroyed or moved to another owner's care for good.
class NavigationTripsTest : public NavigationPageTest {
protected:
    // Sets the store back to "cannot write" each time it leaves that state,
    // as a store does whose storage is still missing.
    class MissingStorage final : public os::EventObserver {
    public:
        explicit MissingStorage(tracks::TripManager& trips) : trips_(trips) {
            trips_.events().subscribe(tracks::TripManagerStateEvent::staticClassId(), this);
        }
        ~MissingStorage() override {
            trips_.events().unsubscribe(tracks::TripManagerStateEvent::staticClassId(), this);
        }
        void onEvent(os::EventBase&) override {
            // Counts the state events that arrive after subscribing, which the tests read as the
            // number of times the store was asked to try again.
            ++retries;
            // With missing set to false the new state is left alone, and the store goes on as
            // working.
            if (missing) trips_.setStorageUnavailable();
        }
        bool missing = true;
        std::int32_t retries = 0;

    private:
        tracks::TripManager& trips_;
    };

    NavigationTripsTest() {
        tracks::TripRoots::setBuilder(nullptr);
        // The roots belong to the whole process and not to this fixture, so the builder is cleared
        // here and once more in the destructor.
        tracks::TripRoots::dataFolder();
        services_.clock = [] { return 1767225600u; };
        services_.showError = [](const os::String&) {};
        trips_ = std::make_unique<tracks::TripManager>(services_);
    }
    ~NavigationTripsTest() override {
        // Goes first because the observer's destructor unsubscribes from the store.
        storage_.reset();
        trips_.reset();
        tracks::TripRoots::setBuilder(nullptr);
    }
    // The store's storage goes away; missing: it stays away when asked again.
    void loseStorage(bool missing) {
        // The state changes before the observer exists, so this loss is not counted and retries
        // starts at 0.
        trips_->setStorageUnavailable();
        storage_ = std::make_unique<MissingStorage>(*trips_);
        storage_->missing = missing;
    }

    tracks::TripServices services_;
    std::unique_ptr<tracks::TripManager> trips_;
    std::unique_ptr<MissingStorage> storage_;
};

TEST_F(NavigationTripsTest, TheWarningShowsWhileTripsAreRecordedAndTheStoreStillCannotWrite) {
    // Only recording together with storage that is still gone shows the warning. The state
    // afterwards tells whether the attempt succeeded: with the storage back, the store has
    // returned to kWorking by the time the page is built.
    const struct Case {
        const char* what;
        bool record;
        bool storageLost;
        bool stillMissing;
        bool shown;
        std::int32_t stateAfter;
    } cases[] = {
        {"recording, storage still missing", true, true, true, true,
         tracks::TripManager::kStorageUnavailable},
        {"recording, storage came back", true, true, false, false, tracks::TripManager::kWorking},
        {"not recording", false, true, true, false, tracks::TripManager::kStorageUnavailable},
        {"recording, storage there", true, false, false, false, tracks::TripManager::kWorking},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s().RecordTrip.set(c.record);
        takeCommands();
        // Removes an observer left by a previous case before the store's state is touched.
        storage_.reset();
        if (c.storageLost) loseStorage(c.stillMissing);
        NavigationPageDlg page(trips_.get());
        EXPECT_EQ(!page.tripsWarning()->isHidden(), c.shown);
        EXPECT_EQ(trips_->state(), c.stateAfter);
        if (c.storageLost) {
            // Holds for the case without recording too: building the page asks the store even when
            // no warning can follow.
            EXPECT_EQ(storage_->retries, 1) << "the store was asked to try again once";
        }
        storage_.reset();
        // With the observer gone nothing sets the state back, so the store is working again when
        // the next case begins.
        trips_->resume();
    }
}

TEST_F(NavigationTripsTest, TheWarningFollowsTheTripsSwitchAndTheStoresStateEvents) {
    s().RecordTrip.set(false);
    takeCommands();
    loseStorage(true);
    // The store already cannot write, yet the warning starts hidden because recording is off.
    NavigationPageDlg page(trips_.get());
    page.setScreenSize(800, 480);
    EXPECT_TRUE(page.tripsWarning()->isHidden());

    // Switching recording on shows the warning at once.
    flip(page, page.tripsRecordSwitch());
    EXPECT_TRUE(s().RecordTrip.get());
    EXPECT_FALSE(page.tripsWarning()->isHidden());
    // Lets the queued reactions to the changed setting run; the warning must outlast them and not
    // merely flash up.
    takeCommands();
    EXPECT_FALSE(page.tripsWarning()->isHidden()) << "the store's own retry found the storage still missing";

    // Off hides it.
    flip(page, page.tripsRecordSwitch());
    EXPECT_TRUE(page.tripsWarning()->isHidden());
    takeCommands();
    flip(page, page.tripsRecordSwitch());
    ASSERT_FALSE(page.tripsWarning()->isHidden());

    // The storage comes back: the store's state event hides the warning.
    storage_->missing = false;
    // No commands are taken in between: the page hears the state event during this call and hides
    // the warning at once.
    trips_->resume();
    EXPECT_TRUE(page.tripsWarning()->isHidden());
    EXPECT_EQ(trips_->state(), tracks::TripManager::kWorking);
}

// With no store to ask, recording alone decides. Starting with it off, the warning is hidden, and
// after the flip it shows; starting with it on gives the reverse.
TEST_F(NavigationTripsTest, WithoutATripStoreTheWarningFollowsTheTripsSwitch) {
    for (const bool record : {false, true}) {
        SCOPED_TRACE(record);
        s().RecordTrip.set(record);
        NavigationPageDlg page(nullptr);
        EXPECT_EQ(page.tripsWarning()->isHidden(), !record);
        flip(page, page.tripsRecordSwitch());
        EXPECT_EQ(page.tripsWarning()->isHidden(), record);
    }
}

TEST_F(NavigationTripsTest, ThePageFindsTheApplicationsTripStore) {
    s().RecordTrip.set(true);
    loseStorage(true);
    // Ownership passes to the application's modules and trips_ is left empty, so the store is
    // reached through the lookup from here on.
    app_.modules().enter(std::move(trips_));
    tracks::TripManager* trips = app_.modules().find<tracks::TripManager>();
    // The old observer unsubscribes before its replacement subscribes; the new one begins with a
    // count of 0 and with the storage still gone.
    storage_.reset();
    storage_ = std::make_unique<MissingStorage>(*trips);
    {
        // Built without an argument, so the page has to look the store up itself. The inner block
        // ends its life before the store is destroyed.
        NavigationPageDlg page;
        EXPECT_FALSE(page.tripsWarning()->isHidden());
        EXPECT_EQ(storage_->retries, 1);
    }
    // The observer must be gone before the module is destroyed, since unsubscribing reaches into
    // the store.
    storage_.reset();
    app_.modules().destroy<tracks::TripManager>();
}

}  // namespace
}  // namespace screens
