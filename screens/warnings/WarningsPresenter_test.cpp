// The presenter over a scripted list model: the lists its gauges get, which
// gauge shows, the user's dismissal, the long-zone states, the name labels
// of the places in the rows, and a map refresh that fails.
#include "screens/warnings/WarningsPresenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "render/context/MapRenderContext.h"
#include "render/testing/RecordingFrameParts.h"
#include "screens/testing/WarningsPresenterDoubles.h"
#include "screens/warnings/WarningGaugeViews.h"
#include "ui/core/Widget.h"
#include "warnings/sources/PlacesAhead.h"

namespace screens {
namespace {

using testing::listOf;
using testing::ScriptedWarning;

// Keeps what the presenter hands over and counts the calls. Its rows are also input: the presenter
// pins name labels for whatever shownRows returns.
class RowsGauge final : public WarningEventGaugeView {
public:
    void setLists(const warnings::WarningList& all, const warnings::WarningList& active) override {
        ++handed;
        activeCount = active.size();
        // Cut to four rows, so that a fifth warning is in the list but not shown. The minimum
        // keeps the end iterator inside a shorter list: two warnings give two rows.
        rows.assign(all.begin(),
                    all.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(all.size(), 4)));
    }
    void onProgress() override { ++progress; }
    const warnings::WarningList& shownRows() const override { return rows; }
    ui::Widget& widget() override { return widget_; }

    warnings::WarningList rows;
    std::size_t activeCount = 0;
    std::int32_t handed = 0;
    std::int32_t progress = 0;

private:
    ui::Widget widget_;
};

class PanelGauge final : public WarningNotifyGaugeView {
public:
    void setLists(const warnings::WarningList&, const warnings::WarningList& active) override {
        ++handed;
        activeCount = active.size();
    }
    // Adds the metres up, so a test can tell that each step arrived once and with its own value.
    void advance(float metres) override { advanced += metres; }
    ui::Widget& widget() override { return widget_; }

    std::size_t activeCount = 0;
    std::int32_t handed = 0;
    float advanced = 0.0f;

private:
    ui::Widget widget_;
};

// Keeps the name and type of every label pinned.
class PinnedNames final : public render::testing::RecordingLabelLayout {
public:
    void addPinned(render::PinnedLabel& label) override {
        // The base version still has to run, since this override replaces it; the name and type
        // are then copied, so they can be checked after the label itself is gone.
        RecordingLabelLayout::addPinned(label);
        names.push_back(std::u16string(label.text.c_str(), static_cast<std::size_t>(label.text.length())));
        types.push_back(label.type);
    }
    std::vector<std::u16string> names;
    std::vector<std::uint16_t> types;
};

// Builds a presenter over a model the test scripts. The presenter owns that model, and the raw
// pointer is good only while the presenter lives. Attaching in the constructor already hands the
// lists over once, which is why tests compare counters with a value taken beforehand.
class PresenterTest : public ::testing::Test {
protected:
    PresenterTest() {
        // Has to come before the presenter, whose constructor registers itself with the settings.
        app::testing::freshSettings();
        auto owned = std::make_unique<testing::ScriptedWarningsModel>();
        model = owned.get();
        presenter = std::make_unique<WarningsPresenter>(std::move(owned), &environment);
        presenter->attach(&rows, &panel, nullptr);
    }
    ~PresenterTest() override {
        // Destroyed by hand, because the presenter's destructor still removes its listeners from
        // the settings; left to the member cleanup, it would run after dropSettings.
        presenter.reset();
        app::testing::dropSettings();
    }

    testing::ScriptedPresenterEnvironment environment;
    RowsGauge rows;
    PanelGauge panel;
    testing::ScriptedWarningsModel* model = nullptr;
    std::unique_ptr<WarningsPresenter> presenter;
};

TEST(PresenterOverTheEngineTest, WithoutAnEngineItsOwnModelStaysEmpty) {
    app::testing::freshSettings();
    {
        testing::ScriptedPresenterEnvironment environment;
        RowsGauge rows;
        PanelGauge panel;
        // The inner block ends this presenter's life before the settings are dropped.
        WarningsPresenter presenter(nullptr, &environment);
        presenter.attach(&rows, &panel, nullptr);
        EXPECT_EQ(rows.handed, 1);
        EXPECT_FALSE(presenter.hasWarnings());
        EXPECT_FALSE(presenter.hasVisibleAlerts());
        // True because the panel goes from shown to hidden. The rows were shown and stay so, as
        // the event gauge is the one that shows when there are no alerts.
        EXPECT_TRUE(presenter.updateVisibility(false));
        EXPECT_TRUE(panel.widget().isHidden());
        EXPECT_FALSE(rows.widget().isHidden());
    }
    app::testing::dropSettings();
}

TEST_F(PresenterTest, HandsBothListsToBothGaugesAndForwardsProgress) {
    auto camera = ScriptedWarning::make(1, 0);
    auto hazard = ScriptedWarning::make(2, 25);
    const std::int32_t before = rows.handed;
    model->show(listOf({camera, hazard}), listOf({hazard}));
    // The whole list, then the active one: two hand-overs each.
    EXPECT_EQ(rows.handed - before, 2);
    EXPECT_EQ(rows.activeCount, 1u);
    EXPECT_EQ(panel.activeCount, 1u);
    EXPECT_EQ(presenter->allWarnings().size(), 2u);
    ASSERT_EQ(presenter->activeWarnings().size(), 1u);
    EXPECT_EQ(presenter->activeWarnings()[0].get(), hazard.get());
    EXPECT_TRUE(presenter->hasWarnings());
    EXPECT_TRUE(presenter->hasVisibleAlerts());

    model->advance(37.5f);
    model->advance(12.5f);
    EXPECT_EQ(rows.progress, 2);
    // 37.5 + 12.5 = 50 m. Each step also asks for one screen update, which is counted apart from
    // the map refreshes.
    EXPECT_FLOAT_EQ(panel.advanced, 50.0f);
    EXPECT_EQ(environment.updates, 2);

    model->show({}, {});
    EXPECT_FALSE(presenter->hasWarnings());
    EXPECT_FALSE(presenter->hasVisibleAlerts());
}

TEST_F(PresenterTest, UpdateVisibilityShowsTheGaugeThatHasSomethingToShow) {
    auto first = ScriptedWarning::make(1, 0);
    auto second = ScriptedWarning::make(2, 8);
    model->show(listOf({first, second}), listOf({first}));
    presenter->dismissAll();
    // The first stays dismissed while it is active; the second is new.
    model->setActive(listOf({first, second}));
    // The remaining id is that of the first warning, so one dismissed of two active leaves
    // something for the panel to show.
    ASSERT_EQ(presenter->dismissedIds().size(), 1u);

    struct Step {
        const char* what;
        bool dismissAll;
        bool hideBoth;
        bool notifyHidden;
        bool eventHidden;
        bool changed;
    };
    // The steps build on each other, as the result depends on the flags the previous step left. In
    // the fourth the panel is hidden already and only the rows change, so true shows that a change
    // in either gauge is reported. The third dismisses the second warning too, and 2 < 2 hands the
    // display over to the rows.
    const Step steps[] = {
        {"one of two dismissed: the panel shows", false, false, false, true, true},
        {"the same again changes nothing", false, false, false, true, false},
        {"both dismissed: the rows show", true, false, true, false, true},
        {"hide both", false, true, true, true, true},
        {"hidden already", false, true, true, true, false},
    };
    for (const Step& step : steps) {
        if (step.dismissAll) presenter->dismissAll();
        EXPECT_EQ(presenter->updateVisibility(step.hideBoth), step.changed) << step.what;
        EXPECT_EQ(panel.widget().isHidden(), step.notifyHidden) << step.what;
        EXPECT_EQ(rows.widget().isHidden(), step.eventHidden) << step.what;
    }
}

TEST_F(PresenterTest, DismissedIdsAreSortedAndForgottenWhenTheirWarningsLeave) {
    auto a = ScriptedWarning::make(9, 0);
    auto b = ScriptedWarning::make(3, 0);
    auto c = ScriptedWarning::make(5, 0);
    // The active list names a twice and is not in key order, so the two ids expected below prove
    // both the sorting and the removal of duplicates: 9, 3, 9 becomes 3, 9.
    model->show(listOf({a, b, c}), listOf({a, b, a}));
    presenter->dismissAll();
    EXPECT_EQ(presenter->zoneState(), WarningsPresenter::kDismissed);
    const std::vector<warnings::WarningId> dismissed = presenter->dismissedIds();
    ASSERT_EQ(dismissed.size(), 2u);
    EXPECT_EQ(dismissed[0], b->id());
    EXPECT_EQ(dismissed[1], a->id());

    // b leaves, c arrives: only a is still dismissed, and c shows.
    model->setActive(listOf({a, c}));
    ASSERT_EQ(presenter->dismissedIds().size(), 1u);
    EXPECT_EQ(presenter->dismissedIds()[0], a->id());
    EXPECT_TRUE(presenter->hasVisibleAlerts());

    presenter->restore();
    EXPECT_TRUE(presenter->dismissedIds().empty());
    EXPECT_EQ(presenter->zoneState(), WarningsPresenter::kNormal);
}

// Drives through a zone entered at its start, in steps of 250 m, and notes
// where the presenter hid it by itself and where it showed it again.
struct ZoneRun {
    float hiddenAt = -1.0f;
    float shownAgainAt = -1.0f;
    std::vector<std::int32_t> states;
};

// Returns the first distance at which the zone was hidden and the first at which it was shown
// again, or -1 if that did not happen. A negative overspeedFrom means the level stays at 1 for the
// whole run. Steps of 250 m are exact in a float, so the sums meet limits such as 3000 without
// rounding error.
ZoneRun driveZone(testing::ScriptedWarningsModel& model, WarningsPresenter& presenter, ScriptedWarning& zone,
                  float zoneEnd, float overspeedFrom, float until) {
    ZoneRun run;
    for (float driven = 0.0f; driven <= until; driven += 250.0f) {
        // The zone is moved before the model reports progress, because the presenter reads the
        // distances from the warning while it handles that event. The metres passed to advance
        // reach only the panel gauge. At the first step the start is at 0, which already counts as
        // begun.
        zone.zoneAt(-driven, zoneEnd - driven);
        zone.setOverspeed(overspeedFrom >= 0.0f && driven >= overspeedFrom ? 3 : 1);
        model.advance(250.0f);
        const std::int32_t state = presenter.zoneState();
        run.states.push_back(state);
        if (state == WarningsPresenter::kLongZoneHidden && run.hiddenAt < 0.0f) {
            run.hiddenAt = driven;
            EXPECT_FALSE(presenter.hasVisibleAlerts()) << driven;
        }
        if (run.hiddenAt >= 0.0f && run.shownAgainAt < 0.0f && state == WarningsPresenter::kNormal) {
            run.shownAgainAt = driven;
            EXPECT_TRUE(presenter.hasVisibleAlerts()) << driven;
            EXPECT_TRUE(presenter.dismissedIds().empty()) << driven;
        }
    }
    return run;
}

TEST_F(PresenterTest, LongZonesHideThemselvesAndComeBack) {
    struct Case {
        const char* what;
        float zoneEnd;
        float overspeedFrom;
        float hiddenAt;
        float shownAgainAt;
    };
    // In the first case 3000 m are driven at 3000 and the end is 10000 - 7000 = 3000 m ahead at
    // 7000. In the second the end is 3000 m ahead after only 2000 m, too early for hiding. In the
    // third the end is still 5500 m ahead at 4500, so overspeed alone explains the return.
    const Case cases[] = {
        {"10 km zone: hidden after 3000 m, back with its end 3000 m ahead", 10000.0f, -1.0f, 3000.0f,
         7000.0f},
        {"5 km zone: its end comes near first, it never hides", 5000.0f, -1.0f, -1.0f, -1.0f},
        {"10 km zone: overspeed level 3 brings it back", 10000.0f, 4500.0f, 3000.0f, 4500.0f},
    };
    std::uint32_t key = 100;
    for (const Case& c : cases) {
        auto zone = ScriptedWarning::make(++key, 1);
        zone->makeZone();
        model->show(listOf({zone}), listOf({zone}));
        // The run stops one step short of the zone's end, so the last state is taken with the zone
        // still active.
        const ZoneRun run =
            driveZone(*model, *presenter, *zone, c.zoneEnd, c.overspeedFrom, c.zoneEnd - 250.0f);
        EXPECT_FLOAT_EQ(run.hiddenAt, c.hiddenAt) << c.what;
        EXPECT_FLOAT_EQ(run.shownAgainAt, c.shownAgainAt) << c.what;
        // Once shown again the zone stays shown.
        EXPECT_EQ(run.states.back(), WarningsPresenter::kNormal) << c.what;
        model->show({}, {});
        // The zone state is worked out on progress events, not when a list changes, so a step of 0
        // m is enough to make the presenter notice the empty list.
        model->advance(0.0f);
        EXPECT_EQ(presenter->zoneState(), WarningsPresenter::kNormal) << c.what;
    }
}

TEST_F(PresenterTest, PointWarningsKeepTheStateNormal) {
    struct Case {
        const char* what;
        bool withZone;
        bool withCamera;
    };
    const Case cases[] = {
        {"a single camera", false, true},
        {"a camera beside a zone", true, true},
        {"a zone not yet begun", true, false},
    };
    // Each case makes warnings with new keys, so no id is carried over from the case before.
    std::uint32_t key = 200;
    for (const Case& c : cases) {
        auto zone = ScriptedWarning::make(++key, 1);
        zone->makeZone();
        auto camera = ScriptedWarning::make(++key, 0);
        warnings::WarningList active;
        if (c.withZone) active.push_back(os::RefPtr<warnings::WarningObject>(zone.get()));
        if (c.withCamera) active.push_back(os::RefPtr<warnings::WarningObject>(camera.get()));
        model->show(active, active);
        // 6000 m is twice the distance after which a zone hides, and the zone's end stays at least
        // 14000 m ahead. What keeps the state normal is therefore the camera, or the zone's start
        // being 10 m ahead, not a near end.
        for (float driven = 0.0f; driven <= 6000.0f; driven += 250.0f) {
            // Alone, the zone lies ahead the whole way.
            zone->zoneAt(c.withCamera ? -driven : 10.0f, 20000.0f - driven);
            camera->placeAt(-driven, 300.0f);
            model->advance(250.0f);
            EXPECT_EQ(presenter->zoneState(), WarningsPresenter::kNormal) << c.what << " at " << driven;
        }
        EXPECT_TRUE(presenter->hasVisibleAlerts()) << c.what;
    }
}

TEST_F(PresenterTest, TheUsersDismissalStandsUntilTheZoneLeaves) {
    auto zone = ScriptedWarning::make(1, 1);
    zone->makeZone();
    model->show(listOf({zone}), listOf({zone}));
    // The zone has begun and its end is more than 3000 m ahead, so this step enters the long-zone
    // state without hiding anything yet.
    zone->zoneAt(-500.0f, 9500.0f);
    model->advance(500.0f);
    EXPECT_EQ(presenter->zoneState(), WarningsPresenter::kLongZone);
    presenter->dismissAll();

    // Neither the end coming near nor overspeed undoes the user's choice.
    zone->zoneAt(-8000.0f, 2000.0f);
    // With the end 2000 m ahead and level 3, either condition alone would bring back a zone that
    // had hidden by itself; the dismissed state is tested before both.
    zone->setOverspeed(3);
    model->advance(500.0f);
    EXPECT_EQ(presenter->zoneState(), WarningsPresenter::kDismissed);
    EXPECT_FALSE(presenter->hasVisibleAlerts());

    // The zone goes and a camera becomes active: it was never dismissed.
    auto camera = ScriptedWarning::make(2, 0);
    model->show(listOf({camera}), listOf({camera}));
    // The zone's id was forgotten when it left the active list, so nothing dismissed stands
    // against the camera.
    EXPECT_TRUE(presenter->hasVisibleAlerts());
    // Until this step the state is still the dismissed one; the camera, a point warning, then
    // resets it.
    model->advance(10.0f);
    EXPECT_EQ(presenter->zoneState(), WarningsPresenter::kNormal);
}

TEST_F(PresenterTest, AFailingMapRefreshIsIgnored) {
    environment.failRefresh = true;
    auto camera = ScriptedWarning::make(1, 0);
    const std::int32_t before = environment.mapRefreshes;
    EXPECT_NO_THROW(model->show(listOf({camera}), listOf({camera})));
    // One attempt for the replaced list and one for the active list: the failure of the first does
    // not keep the second from running.
    EXPECT_EQ(environment.mapRefreshes - before, 2);
    EXPECT_EQ(presenter->allWarnings().size(), 1u);
    EXPECT_EQ(presenter->activeWarnings().size(), 1u);
    EXPECT_NO_THROW(presenter->dismissAll());
    EXPECT_FALSE(presenter->hasVisibleAlerts());
}

TEST_F(PresenterTest, PlacesInTheRowsGetNameLabels) {
    render::MapRenderContext context(render::FrameScreen{320, 240, 0}, nullptr, nullptr, nullptr, false);
    auto layout = std::make_unique<PinnedNames>();
    // The context takes ownership of the layout below, so this pointer is good only as long as the
    // context lives.
    PinnedNames* labels = layout.get();
    labels->pinnedRect = os::Rect{10, 20, 60, 40};
    context.setLabelLayout(std::move(layout));

    warnings::FoundPlace station;
    station.info.name = u"North Fuel";
    station.info.typeCode = 0x2F01;
    auto fuel = ScriptedWarning::make(1, 0);
    fuel->showPlace(&station, warnings::kFuelCategory);
    auto camera = ScriptedWarning::make(2, 0);
    // Beyond the four rows the gauge shows: no label.
    auto farFuel = ScriptedWarning::make(3, 0);
    farFuel->showPlace(&station, warnings::kFuelCategory);

    presenter->attach(&rows, &panel, &context);
    // Of the five warnings the second and the fifth carry a place, but the fifth has no row, so
    // one label is expected.
    model->show(listOf({camera, fuel, camera, camera, farFuel}), {});
    // Starts with a leftover rectangle, to show that labelRects empties the list instead of adding
    // to it.
    std::vector<os::Rect> rects{os::Rect{1, 1, 2, 2}};
    presenter->labelRects(rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], labels->pinnedRect);
    EXPECT_EQ(labels->names, std::vector<std::u16string>{u"North Fuel"});
    EXPECT_EQ(labels->types, std::vector<std::uint16_t>{0x2F01});

    // A new list takes the old label away first; none is left without places.
    labels->calls.clear();
    model->show(listOf({camera}), {});
    ASSERT_FALSE(labels->calls.empty());
    EXPECT_EQ(labels->calls.front(), "removePinned");
    EXPECT_EQ(std::count(labels->calls.begin(), labels->calls.end(), std::string("addPinned")), 0);
    presenter->labelRects(rects);
    EXPECT_TRUE(rects.empty());

    // Attached again without a context: nothing is left on the old map.
    model->show(listOf({fuel}), {});
    labels->calls.clear();
    // The single removePinned must reach the old context, which shows that the labels are taken
    // off before the pointer is replaced. This call also has to stay last: the presenter belongs
    // to the fixture and outlives the local context, and its destructor would otherwise use a
    // context that is gone.
    presenter->attach(&rows, &panel, nullptr);
    EXPECT_EQ(labels->calls, std::vector<std::string>{"removePinned"});
}

}  // namespace
}  // namespace screens
