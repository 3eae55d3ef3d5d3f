// The route option rows over the program's settings on a settings file: the
// custom bindings both ways (optimisation 0 or 4, off-route metres, the
// lock-on-road steps with the rewrite of a stored value that is no step,
// reroute minutes), what each row shows and stores with the saves that
// costs, a change made elsewhere reaching an open row without a write, a
// refused value, the slider captions in metric and imperial units, and the
// rows that hide for a vehicle or for the loaded maps.
#include "screens/settings/RouteOptionRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/modules/DevCommandModule.h"
#include "app/modules/WaypointListener.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/testing/Printers.h"
#include "screens/testing/RoutePageFixture.h"
#include "settings/SettingsExceptions.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/TrackBar.h"
#include "ui/controls/ValueSelector.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// The user drags the slider's thumb to position and lets go.
void slide(ui::SliderRow& slider, std::int32_t position) {
    // The old position is read before setValue() replaces it, because valueChanged() is told where
    // the thumb came from.
    ui::TrackBar* bar = slider.trackBar();
    const std::int32_t before = bar->lowValue();
    bar->setValue(position, 0);
    bar->valueChanged(0, before);
}

// A row built alone goes with what holds it: a choice row with its frame.
std::unique_ptr<ui::Widget> owning(ui::Widget* row) {
    // A choice row sits in a frame, and outer() is the widget that must be deleted for both to go.
    // Deleting only the row would leave its frame behind, while the other rows are deleted
    // directly.
    if (auto* choice = dynamic_cast<ui::ChoiceRow*>(row)) return std::unique_ptr<ui::Widget>(choice->outer());
    return std::unique_ptr<ui::Widget>(row);
}

std::string caption(ui::SliderRow& slider) { return toUtf8(slider.captionLabel()->text()); }
// Joins the two end labels, low end first, so that a table can compare them as one text such as
// "100 m .. 20 m".
std::string ends(ui::SliderRow& slider) {
    return toUtf8(slider.selector()->lowLabel()->text()) + " .. " +
           toUtf8(slider.selector()->highLabel()->text());
}

// Adds nothing of its own: the page, the save count and the helpers for maps and for writes from
// elsewhere come from RoutePageFixture.
class RouteOptionRowsTest : public testing::RoutePageFixture {};

TEST_F(RouteOptionRowsTest, TheCustomBindingsTranslateStoredValuesBothWays) {
    // The three switches below treat kLockOnRoad as their default, so a new kind needs a case in
    // each of them or it would silently use the lock-on-road setting.
    enum Kind { kOptimization, kOffRoute, kAutoReroute, kLockOnRoad };
    // Makes a new binding for each call, over the fixture's setting. The result can therefore come
    // only from what is stored, not from something an earlier call left in the object.
    auto make = [this](Kind kind) -> std::unique_ptr<ui::SettingBinding> {
        switch (kind) {
        case kOptimization:
            return std::make_unique<RouteOptimizationBinding>(
                new ui::ValueSettingBinding<os::EnumSetting>(s().RoutingOptimization));
        case kOffRoute:
            return std::make_unique<OffRouteBinding>(
                new ui::ValueSettingBinding<os::IntSetting>(s().OffRouteSensitivity));
        case kAutoReroute:
            return std::make_unique<AutoRerouteBinding>(
                new ui::ValueSettingBinding<os::IntSetting>(s().AutoRerouteSensitivity));
        default:
            return std::make_unique<LockOnRoadBinding>(
                new ui::ValueSettingBinding<os::IntSetting>(s().LockOnRoad));
        }
    };
    // Returned as 64 bits because the settings differ in sign: both a signed and an unsigned
    // 32-bit value fit without change.
    auto stored = [this](Kind kind) -> std::int64_t {
        switch (kind) {
        case kOptimization:
            return s().RoutingOptimization.get();
        case kOffRoute:
            return s().OffRouteSensitivity.get();
        case kAutoReroute:
            return s().AutoRerouteSensitivity.get();
        default:
            return s().LockOnRoad.get();
        }
    };
    auto store = [this](Kind kind, std::uint32_t value) {
        switch (kind) {
        case kOptimization:
            s().RoutingOptimization.set(static_cast<std::int32_t>(value));
            break;
        case kOffRoute:
            s().OffRouteSensitivity.set(value);
            break;
        case kAutoReroute:
            s().AutoRerouteSensitivity.set(value);
            break;
        default:
            s().LockOnRoad.set(value);
            break;
        }
    };
    // Worked values: 52 m gives (100 - 52) / 5 = 9, the remainder cut off, and the 52 stays stored
    // because a read does not round it. 30 m is no lock step, so the read itself stores 65535 and
    // answers 6. 65556 has the low 16 bits 20, gives step 1 and is left as it is.
    const struct Read {
        const char* what;
        Kind kind;
        std::uint32_t stored;
        std::int32_t shown;
        std::int64_t storedAfter;  // what get left in the setting
    } reads[] = {
        {"quick", kOptimization, 0, 0, 0},
        {"short", kOptimization, 4, 1, 4},
        {"1, 2 and 3 read as short too", kOptimization, 1, 1, 1},
        {"3", kOptimization, 3, 1, 3},
        {"off route 100 m", kOffRoute, 100, 0, 100},
        {"off route 20 m", kOffRoute, 20, 16, 20},
        {"off route 52 m divides down", kOffRoute, 52, 9, 52},
        {"reroute after 20 min", kAutoReroute, 20, 0, 20},
        {"reroute after 5 min", kAutoReroute, 5, 15, 5},
        {"do not lock", kLockOnRoad, 0, 0, 0},
        {"lock at 100 m", kLockOnRoad, 100, 3, 100},
        {"automatic", kLockOnRoad, 65535, 6, 65535},
        {"30 m is no step: rewritten to automatic", kLockOnRoad, 30, 6, 65535},
        {"compared as 16-bit numbers", kLockOnRoad, 65536 + 20, 1, 65536 + 20},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.what);
        store(r.kind, r.stored);
        // Taken after store(), which may save too, so only saves made by get() are counted.
        const std::uint32_t before = saves();
        EXPECT_EQ(make(r.kind)->get(), r.shown);
        EXPECT_EQ(stored(r.kind), r.storedAfter);
        // One save is expected exactly where the table says the stored value changes; among these
        // reads that is the 30 m case.
        EXPECT_EQ(saves() - before, r.storedAfter != r.stored ? 1u : 0u) << "a rewrite is saved at once";
    }
    // The other direction: position 10 stores 100 - 5 * 10 = 50 m, position 15 stores 20 - 15 = 5
    // minutes, and the short way stores 4 though its index is 1.
    const struct Write {
        const char* what;
        Kind kind;
        std::int32_t shown;
        std::int64_t stored;
    } writes[] = {
        {"quick", kOptimization, 0, 0},
        {"short stores 4", kOptimization, 1, 4},
        {"off route top", kOffRoute, 16, 20},
        {"off route middle", kOffRoute, 10, 50},
        {"off route bottom", kOffRoute, 0, 100},
        {"reroute 5 min", kAutoReroute, 15, 5},
        {"reroute 20 min", kAutoReroute, 0, 20},
        {"lock closer 20 m", kLockOnRoad, 1, 20},
        {"lock closer 500 m", kLockOnRoad, 5, 500},
        {"lock automatic", kLockOnRoad, 6, 65535},
        {"don't lock", kLockOnRoad, 0, 0},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        // 7 is none of the expected results, so a set() that wrote nothing would be noticed. It is
        // no lock step either, but set() does not read the old value and so does not correct it.
        store(w.kind, 7);
        make(w.kind)->set(w.shown);
        EXPECT_EQ(stored(w.kind), w.stored);
    }
}

TEST_F(RouteOptionRowsTest, EachRowShowsItsStoredValueAndStoresTheUsersChangeInOneSave) {
    // The steps are functions, not values, because they must run in order inside the loop: the
    // setting is prepared first, then the row is built over it.
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<ui::Widget*()> build;
        // What the row shows, the user's change, what it then holds.
        std::function<std::int32_t(ui::Widget&)> shown;
        std::function<void(ui::Widget&)> change;
        // Wide enough for flags, signed and unsigned settings, so one table can serve them all.
        std::function<std::int64_t()> stored;
        std::int32_t shownBefore;
        std::int64_t storedAfter;
    };
    // These readers cast without checking, so each case must pair its row with the reader for that
    // kind of row.
    auto item = [](ui::Widget& w) { return static_cast<ui::OptionItem&>(w).currentIndex(); };
    auto thumb = [](ui::Widget& w) { return static_cast<ui::SliderRow&>(w).trackBar()->lowValue(); };
    // Returns a reader for one option. The number is captured by value because the reader is kept
    // in the table after this call has returned.
    auto ticked = [](std::int32_t option) {
        return [option](ui::Widget& w) { return static_cast<ui::OptionRow&>(w).isChecked(option) ? 1 : 0; };
    };
    // The number shown is an index, a thumb position or a tick, and often not the stored one: 50 m
    // shows as thumb 10, step 2 means 50 m, and 5 minutes shows as thumb 15. The vehicle case
    // reads values instead of places; choice 1 is the pedestrian, stored as 0.
    const Case cases[] = {
        {"routing style", [this] { s().RoutingStyle.set(0); }, [] { return new RoutingStyleRow(nullptr); },
         item, [](ui::Widget& w) { static_cast<ui::OptionItem&>(w).setChecked(1, true); },
         [this] { return s().RoutingStyle.get(); }, 0, 1},
        {"optimisation", [this] { s().RoutingOptimization.set(0); },
         [] { return new RouteOptimizationRow(nullptr); }, item,
         [](ui::Widget& w) { static_cast<ui::OptionItem&>(w).setChecked(1, true); },
         [this] { return s().RoutingOptimization.get(); }, 0, 4},
        {"vehicle", [this] { s().RoutingVehicle.set(2); }, [this] { return new VehicleRow(nullptr, &page_); },
         [](ui::Widget& w) { return static_cast<VehicleRow&>(w).currentValue(); },
         [](ui::Widget& w) { static_cast<VehicleRow&>(w).setCurrent(1); },
         [this] { return s().RoutingVehicle.get(); }, 2, 0},
        {"toll roads", [this] { s().RoutingAvoidTollRoads.set(false); },
         [this] { return new AvoidTollRoadsRow(nullptr, &page_); }, ticked(0),
         [](ui::Widget& w) { static_cast<ui::OptionRow&>(w).setChecked(0, true); },
         [this] { return s().RoutingAvoidTollRoads.get(); }, 0, 1},
        {"highways", [this] { s().RoutingAvoidHighways.set(true); },
         [this] { return new AvoidHighwaysRow(nullptr, &page_); }, ticked(0),
         [](ui::Widget& w) { static_cast<ui::OptionRow&>(w).setChecked(0, false); },
         [this] { return s().RoutingAvoidHighways.get(); }, 1, 0},
        {"ferries", [this] { s().RoutingAvoidFerryConnections.set(true); },
         [] { return new AvoidRoadsRow(nullptr); }, ticked(1),
         [](ui::Widget& w) { static_cast<ui::OptionRow&>(w).setChecked(1, false); },
         [this] { return s().RoutingAvoidFerryConnections.get(); }, 1, 0},
        {"guidance prompt", [this] { s().RoutingAMN.set(2); },
         [] { return new GuidancePromptSlider(nullptr); }, thumb,
         [](ui::Widget& w) { slide(static_cast<ui::SliderRow&>(w), 4); },
         [this] { return s().RoutingAMN.get(); }, 2, 4},
        {"off route", [this] { s().OffRouteSensitivity.set(50); }, [] { return new OffRouteSlider(nullptr); },
         thumb, [](ui::Widget& w) { slide(static_cast<ui::SliderRow&>(w), 16); },
         [this] { return s().OffRouteSensitivity.get(); }, 10, 20},
        {"lock on road", [this] { s().LockOnRoad.set(50); }, [] { return new LockOnRoadSlider(nullptr); },
         thumb, [](ui::Widget& w) { slide(static_cast<ui::SliderRow&>(w), 4); },
         [this] { return s().LockOnRoad.get(); }, 2, 200},
        {"auto reroute", [this] { s().AutoRerouteSensitivity.set(5); },
         [] { return new AutoRerouteSlider(nullptr); }, thumb,
         [](ui::Widget& w) { slide(static_cast<ui::SliderRow&>(w), 0); },
         [this] { return s().AutoRerouteSensitivity.get(); }, 15, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // Delivers the notices of the preparation before the row exists, so that they are not
        // counted as its own.
        takeCommands();
        // The plain pointer is kept beside the owner because for the vehicle row the owner holds
        // the frame, not the row.
        ui::Widget* const row = c.build();
        const std::unique_ptr<ui::Widget> owner = owning(row);
        EXPECT_EQ(c.shown(*row), c.shownBefore);
        // Read after the row is built, so that the one save expected below belongs to the user's
        // change.
        const std::uint32_t before = saves();
        c.change(*row);
        EXPECT_EQ(c.stored(), c.storedAfter);
        EXPECT_EQ(saves() - before, 1u);
        // The row's own change comes back as a notice and writes nothing more.
        takeCommands();
        EXPECT_EQ(saves() - before, 1u);
    }
}

// All five settings are written while the rows are open. The rows must change only when the
// notices are delivered, and must not write the value they have just taken over.
TEST_F(RouteOptionRowsTest, AChangeMadeElsewhereMovesTheOpenRowWithoutAWrite) {
    s().RoutingOptimization.set(0);
    s().OffRouteSensitivity.set(100);
    s().LockOnRoad.set(0);
    s().AutoRerouteSensitivity.set(20);
    s().RoutingVehicle.set(2);
    RouteOptimizationRow optimization(nullptr);
    OffRouteSlider offRoute(nullptr);
    LockOnRoadSlider lockOnRoad(nullptr);
    AutoRerouteSlider autoReroute(nullptr);
    // Built on the heap, unlike the other rows, because it comes in a frame that has to be deleted
    // with it.
    auto* vehicleRow = new VehicleRow(nullptr, &page_);
    const std::unique_ptr<ui::Widget> vehicleFrame = owning(vehicleRow);
    VehicleRow& vehicle = *vehicleRow;
    testing::NoticeCounter notices(s().RoutingOptimization);

    // Taken after the starting values and the rows are in place; both totals below count from
    // here.
    const std::uint32_t before = saves();
    writeElsewhere(s().RoutingOptimization, 4);
    writeElsewhere(s().OffRouteSensitivity, 35u);
    writeElsewhere(s().LockOnRoad, 500u);
    writeElsewhere(s().AutoRerouteSensitivity, 12u);
    writeElsewhere(s().RoutingVehicle, 1u);
    // Nothing has been delivered yet, so the row still shows the old choice although 4 is already
    // stored.
    EXPECT_EQ(optimization.currentIndex(), 0) << "the rows wait for the notice";
    takeCommands();
    EXPECT_EQ(notices.notices, 1);
    EXPECT_EQ(optimization.currentIndex(), 1);
    // 35 m is position (100 - 35) / 5 = 13. In the same way 500 m is lock step 5 and 12 minutes is
    // position 20 - 12 = 8.
    EXPECT_EQ(offRoute.trackBar()->lowValue(), 13);
    EXPECT_EQ(caption(offRoute), "When off-route: 35 m");
    EXPECT_EQ(lockOnRoad.trackBar()->lowValue(), 5);
    EXPECT_EQ(caption(lockOnRoad), "Lock on Road: Closer 500 m");
    EXPECT_EQ(autoReroute.trackBar()->lowValue(), 8);
    EXPECT_EQ(caption(autoReroute), "When found a route faster by: 12 min.");
    EXPECT_EQ(toUtf8(vehicle.currentText()), "Bicycle");
    EXPECT_EQ(page_.vehicleChanges, 1) << "the vehicle row tells its page";
    // Five writes made five saves; one more would mean that a row had written back what it was
    // told.
    EXPECT_EQ(saves() - before, 5u) << "only the other page's five batches saved";

    // A lock-on-road value that is no step, written elsewhere, is put right
    // once and shown as automatic.
    writeElsewhere(s().LockOnRoad, 30u);
    // On the notice the slider reads its binding, which finds that 30 is no step and stores 65535
    // during that read.
    takeCommands();
    EXPECT_EQ(s().LockOnRoad.get(), 65535u);
    EXPECT_EQ(caption(lockOnRoad), "Lock on Road: Auto");
    // Five saves from before, one for the 30 and one for the correction. A further one would mean
    // that the correction's own notice had caused another write.
    EXPECT_EQ(saves() - before, 7u) << "the other page's batch, then the rewrite";
}

// A setting that refuses every value.
class RefusingBinding final : public ui::SettingBinding {
public:
    explicit RefusingBinding(os::EnumSetting& setting) : setting_(setting) {}
    std::int32_t get() override { return setting_.get(); }
    void set(std::int32_t) override {
        // The row has to catch this exception itself; if it came out of setChecked(), the test
        // would fail there.
        throw settings::SetSettingException(u"Can't set RoutingOptimization setting");
    }
    void addListener(os::SettingListener* listener) override {
        setting_.registry()->addListener(listener, setting_);
    }
    void removeListener(os::SettingListener* listener) override {
        setting_.registry()->removeListener(listener, setting_);
    }

private:
    os::EnumSetting& setting_;
};

TEST_F(RouteOptionRowsTest, ARefusedValueKeepsTheOldChoiceAndSavesNothing) {
    s().RoutingOptimization.set(0);
    // A plain OptionItem with the same two options, because RouteOptimizationRow binds the real
    // setting in its constructor and leaves no place for the refusing one.
    ui::OptionItem row(nullptr, os::String(), false);
    row.addOption(u"Prefer a quick way", 0, 0);
    row.addOption(u"Prefer a short way", 1, 0);
    // The refusal passes through the mapping: option 1 is translated to 4, and it is the inner
    // binding that throws.
    row.wrapAndBind(new RouteOptimizationBinding(new RefusingBinding(s().RoutingOptimization)));
    takeCommands();
    // The whole file is compared, not the save count, so a changed value would be seen however it
    // got there. Notices are delivered first so that work still waiting cannot alter the file
    // later.
    const std::string before = settingsFile();
    row.setChecked(1, true);
    // Checked before and after the notices are delivered: the row must go back at once and must
    // not be moved again afterwards.
    EXPECT_EQ(row.currentIndex(), 0);
    EXPECT_EQ(s().RoutingOptimization.get(), 0);
    takeCommands();
    EXPECT_EQ(row.currentIndex(), 0);
    EXPECT_EQ(settingsFile(), before) << "the settings file holds what it held";
}

TEST_F(RouteOptionRowsTest, TheSliderTextsFollowTheDistanceUnit) {
    // Unit 0 is metric, 1 nautical and 2 statute; the last two both show feet. The off-route
    // slider converts and snaps to 5: 100 m is 328.1 ft, so 330. The lock slider takes its feet
    // from the table, so 100 m is 300 ft there. The stored number stays in metres in either case.
    const struct Case {
        const char* what;
        std::int32_t unit;
        std::function<ui::SliderRow*()> build;
        std::int32_t position;
        std::int64_t stored;
        const char* caption;
        const char* ends;
    } cases[] = {
        {"off route, metric", 0, [] { return new OffRouteSlider(nullptr); }, 10, 50, "When off-route: 50 m",
         "100 m .. 20 m"},
        {"off route at the top, statute: 20 m is 65.6 ft", 2, [] { return new OffRouteSlider(nullptr); }, 16,
         20, "When off-route: 65 ft", "330 ft .. 65 ft"},
        {"off route, nautical: 45 m is 147.6 ft", 1, [] { return new OffRouteSlider(nullptr); }, 11, 45,
         "When off-route: 150 ft", "330 ft .. 65 ft"},
        {"lock on road step 3, metric", 0, [] { return new LockOnRoadSlider(nullptr); }, 3, 100,
         "Lock on Road: Closer 100 m", "Don't lock .. Auto"},
        {"lock on road step 3, statute: feet shown, metres stored", 2,
         [] { return new LockOnRoadSlider(nullptr); }, 3, 100, "Lock on Road: Closer 300 ft",
         "Don't lock .. Auto"},
        {"lock on road step 5, nautical", 1, [] { return new LockOnRoadSlider(nullptr); }, 5, 500,
         "Lock on Road: Closer 1500 ft", "Don't lock .. Auto"},
        {"lock on road step 0", 2, [] { return new LockOnRoadSlider(nullptr); }, 0, 0,
         "Lock on Road: Don't lock", "Don't lock .. Auto"},
        {"lock on road step 6", 0, [] { return new LockOnRoadSlider(nullptr); }, 6, 65535,
         "Lock on Road: Auto", "Don't lock .. Auto"},
        {"auto reroute", 2, [] { return new AutoRerouteSlider(nullptr); }, 15, 5,
         "When found a route faster by: 5 min.", "20 min. .. 5 min."},
        {"guidance prompt", 0, [] { return new GuidancePromptSlider(nullptr); }, 3, 3, "Guidance prompt",
         "More distance .. Less distance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the slider is built, because the texts at the slider's ends are made in the
        // constructor.
        s().OptionDistanceUnit.set(c.unit);
        const std::unique_ptr<ui::SliderRow> slider(c.build());
        slide(*slider, c.position);
        EXPECT_EQ(caption(*slider), c.caption);
        EXPECT_EQ(ends(*slider), c.ends);
        // Picks the setting by the slider's real type; a slider that is none of the three named is
        // taken for the guidance prompt.
        const std::int64_t stored =
            dynamic_cast<OffRouteSlider*>(slider.get())      ? s().OffRouteSensitivity.get()
            : dynamic_cast<LockOnRoadSlider*>(slider.get())  ? s().LockOnRoad.get()
            : dynamic_cast<AutoRerouteSlider*>(slider.get()) ? s().AutoRerouteSensitivity.get()
                                                             : s().RoutingAMN.get();
        EXPECT_EQ(stored, c.stored);
    }
}

TEST_F(RouteOptionRowsTest, TheAvoidRowsFollowTheVehicleWhileTheyExist) {
    // The rows are built for the car, so both begin visible and the first case below has two
    // changes to count.
    s().RoutingVehicle.set(2);
    AvoidTollRoadsRow tolls(nullptr, &page_);
    AvoidHighwaysRow highways(nullptr, &page_);
    EXPECT_FALSE(tolls.isHidden());
    EXPECT_FALSE(highways.isHidden());
    // The order of the cases matters, because each count is relative to the case before it.
    // Vehicle 7 after the bicycle brings back the toll row alone, one relayout; going on to 10
    // changes neither row, none; the car then brings back the highway row, one.
    const struct Case {
        const char* what;
        std::uint32_t vehicle;
        bool tollsShown;
        bool highwaysShown;
        std::int32_t relayouts;  // one per row whose state changed
    } cases[] = {
        {"pedestrian hides both", 0, false, false, 2},
        {"back to the car shows both", 2, true, true, 2},
        {"bicycle shows neither", 1, false, false, 2},
        {"a built-in truck avoids tolls", 7, true, false, 1},
        {"the user's own truck too", 10, true, false, 0},
        {"car", 2, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter is cleared for each case; the rows themselves keep their state from the one
        // before.
        page_.relayouts = 0;
        writeElsewhere(s().RoutingVehicle, c.vehicle);
        takeCommands();
        EXPECT_EQ(!tolls.isHidden(), c.tollsShown);
        EXPECT_EQ(!highways.isHidden(), c.highwaysShown);
        EXPECT_EQ(page_.relayouts, c.relayouts);
    }
    // A row built for a pedestrian starts hidden and keeps its binding.
    s().RoutingVehicle.set(0);
    // Ticked while the row cannot be seen, which shows that hiding affects only the display: the
    // values are still loaded.
    s().RoutingAvoidTollRoads.set(true);
    AvoidTollRoadsRow hidden(nullptr, &page_);
    EXPECT_TRUE(hidden.isHidden());
    EXPECT_TRUE(hidden.isChecked(0));
}

TEST_F(RouteOptionRowsTest, TheMapsDecideTheOptimisationRowAndTheVignetteOption) {
    s().RoutingVehicle.set(0);
    s().RoutingOptimization.set(0);
    {
        // Before a map is loaded the features count as 0, so the optimisation row is hidden and
        // only unpaved roads and ferries are offered.
        RouteOptimizationRow optimization(nullptr);
        AvoidRoadsRow roads(nullptr);
        EXPECT_TRUE(optimization.isHidden()) << "no map";
        EXPECT_EQ(roads.optionCount(), 2u);
    }
    // Bit 0x01 shows the optimisation row and bit 0x80 adds the third road option, independently
    // of each other. 0xFE has every low bit but 0x01 and proves that the row looks at that one
    // bit, not at any feature being present.
    const struct Case {
        std::uint32_t features;
        bool optimizationShown;
        std::uint32_t roadOptions;
    } cases[] = {{0x00, false, 2}, {0x01, true, 2}, {0x80, false, 3}, {0x81, true, 3}, {0xFE, false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features);
        useMap(c.features);
        // Cleared each time, so that ticking the option below is a change to be stored and not the
        // remains of an earlier case.
        s().RoutingAvoidVignettes.set(false);
        RouteOptimizationRow optimization(nullptr);
        EXPECT_EQ(!optimization.isHidden(), c.optimizationShown);
        // Must be looked at before AvoidRoadsRow is built, because that row asks the map too, with
        // default options, and would replace what is recorded here. Quick is the stored choice, so
        // the 1 can only come from the row.
        EXPECT_EQ(opener_.asked.optimization, 1) << "asked for the short way";
        EXPECT_EQ(opener_.asked.vehicleClass, 0) << "for the current vehicle";
        AvoidRoadsRow roads(nullptr);
        ASSERT_EQ(roads.optionCount(), c.roadOptions);
        // The third option exists only with the vignette bit; without it there is nothing to tick.
        if (c.roadOptions == 3) {
            roads.setChecked(2, true);
            EXPECT_TRUE(s().RoutingAvoidVignettes.get());
        }
    }
    // The answer is asked again when the page says the vehicle changed.
    useMap(0x00);
    RouteOptimizationRow optimization(nullptr);
    EXPECT_TRUE(optimization.isHidden());
    // Exchanging the map does not move an open row by itself; it takes the call to
    // updateVisibility() to ask again.
    useMap(0x01);
    EXPECT_TRUE(optimization.updateVisibility());
    EXPECT_FALSE(optimization.isHidden());
    EXPECT_FALSE(optimization.updateVisibility()) << "nothing changed";
}

TEST_F(RouteOptionRowsTest, TheVehicleRowOffersTheThreeVehiclesOfTheTable) {
    // The bicycle's number is 1 but it stands third in the list, so the index of 2 expected below
    // shows that the row looks up the value and does not use it as a place.
    s().RoutingVehicle.set(1);
    auto* vehicleRow = new VehicleRow(nullptr, &page_);
    const std::unique_ptr<ui::Widget> vehicleFrame = owning(vehicleRow);
    VehicleRow& row = *vehicleRow;
    // Stops the test if the number differs, since the loop below reads exactly three choices.
    ASSERT_EQ(row.choiceCount(), 3u);
    const struct {
        const char* text;
        std::int32_t value;
    } choices[] = {{"Car/Motorcycle", 2}, {"Pedestrian", 0}, {"Bicycle", 1}};
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(toUtf8(row.choiceAt(i).text), choices[i].text);
        EXPECT_EQ(row.choiceAt(i).value, choices[i].value);
    }
    EXPECT_EQ(row.currentIndex(), 2);
    // Checked with ASSERT because the next line goes through the pointer.
    ASSERT_NE(row.frame(), nullptr) << "in an option frame with the caption in its header";
    EXPECT_EQ(toUtf8(row.frame()->captionLabel()->text()), "Vehicle");
}

// The developer command's waypoint that shows the lock-on-road slider.
class LockOnRoadWaypoint final : public app::NamedWaypoint {
public:
    os::String displayName() const override { return os::String(u"DevCmd_LockOnRoad"); }
};

TEST_F(RouteOptionRowsTest, TheLockOnRoadSliderShowsOnlyWithTheDeveloperSwitch) {
    // The flags are static and outlive a test, so they are reset here and again at the end. The
    // first reset makes the result independent of earlier tests, the second keeps this one from
    // affecting later ones.
    app::DevCommandFlags::reset();
    // The slider is a temporary, gone at the end of the statement; only the state its constructor
    // chose is of interest.
    EXPECT_TRUE(LockOnRoadSlider(nullptr).isHidden()) << "as at start-up";
    {
        app::DevCommandModule developer([] {}, [](const char*) { return "1"; });
        // The module has to exist before the waypoint is announced, as it is the one that turns
        // the notice into the flag.
        app::WaypointListeners::notifyAdded(LockOnRoadWaypoint());
        LockOnRoadSlider shown(nullptr);
        EXPECT_FALSE(shown.isHidden());
        app::WaypointListeners::notifyRemoved(LockOnRoadWaypoint());
        // The flag is off again by now, yet this slider stays visible because only its constructor
        // asks. The new slider on the next line reads the flag afresh and is hidden.
        EXPECT_FALSE(shown.isHidden()) << "the switch is read when the row is built";
        EXPECT_TRUE(LockOnRoadSlider(nullptr).isHidden());
    }
    app::DevCommandFlags::reset();
}

}  // namespace
}  // namespace screens
