// The road event screens with the default skin: the "New event" dialog (an
// accident with its lanes, and a speed camera without them) and the "Event
// info" dialog (a user's event, one without a time and a read-only traffic
// message) at 800 x 480, day and night; and the road events over the demo town as the map
// screen draws them, at street level and, decluttered, at town level
// (road_events_town.png, road_events_town_declutter.png), where a tap on an
// icon finds its event and the golden road_events_declutter.png keeps the
// decluttered icons at 320 x 240.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "render/draw/Skin.h"
#include "render/testing/DemoTownFrame.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/testing/FakeRoadEventsService.h"
#include "screens/testing/SettingsPageLook.h"
#include "screens/testing/SettingsSkinLook.h"
#include "screens/traffic/RoadEventDlg.h"
#include "screens/traffic/RoadEventInfoDlg.h"
#include "screens/traffic/RoadEventMapAccess.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/TextFields.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

class RoadEventDialogsLook : public testing::SettingsPageLook, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SettingsPageLook::SetUp();
        showNight(GetParam());
    }
    std::string named(const char* name) const { return std::string(name) + (GetParam() ? "_night" : "_day"); }

    testing::FakeRoadEventsService events_;
};

TEST_P(RoadEventDialogsLook, TheNewEventDialogWithAndWithoutItsLanes) {
    app::StatusText record;
    record.kind = 1;
    record.lanes = 4;
    record.text = os::String(u"Two cars on the bridge");
    RoadEventDlg dialog(record, true);
    const graphics::Painter withLanes = draw(dialog, named("road_event_new"));
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_GT(drawnIn(withLanes, dialog.typeButton(i)), 0) << i;
    for (std::int32_t lane = 0; lane < 3; ++lane) EXPECT_GT(drawnIn(withLanes, dialog.laneButton(lane)), 0);
    EXPECT_GT(drawnIn(withLanes, dialog.descriptionField()), 0);
    // Top to bottom: the types, the lanes, the description.
    EXPECT_LE(dialog.typeButton(0)->bounds().y1, dialog.laneButton(0)->bounds().y0);
    EXPECT_LE(dialog.laneButton(0)->bounds().y1, dialog.descriptionField()->bounds().y0);
    // The types side by side, the selected one drawn apart from the others.
    EXPECT_LE(dialog.typeButton(0)->bounds().x1, dialog.typeButton(1)->bounds().x0);
    EXPECT_NE(pixelAt(withLanes, dialog.typeButton(0)->bounds().x0 + 4,
                      dialog.typeButton(0)->bounds().y0 + 4),
              pixelAt(withLanes, dialog.typeButton(1)->bounds().x0 + 4,
                      dialog.typeButton(1)->bounds().y0 + 4));

    dialog.chooseType(1);
    const graphics::Painter withoutLanes = drawAsLaidOut(dialog, named("road_event_new_speedcam"));
    EXPECT_TRUE(dialog.laneRow()->isHidden());
    EXPECT_GT(drawnIn(withoutLanes, dialog.descriptionField()), 0);
    EXPECT_LT(dialog.descriptionField()->bounds().y0, dialog.laneButton(0)->bounds().y1)
        << "the description moves up into the lanes' room";
}

TEST_P(RoadEventDialogsLook, TheEventInfoDialogOfAnEventAndOfATrafficMessage) {
    app::StatusText record;
    record.kind = 3;
    record.lanes = 3;
    record.text = os::String(u"Resurfacing until Friday");
    record.time = 1'800'000'000 - 25 * 60;
    RoadEventInfoDlg event(events_, os::Point{0, 0}, record, 1'800'000'000);
    const graphics::Painter picture = draw(event, named("road_event_info"));
    EXPECT_GT(drawnIn(picture, event.typeIcon()), 0);
    EXPECT_GT(drawnIn(picture, event.typeLabel()), 0);
    EXPECT_GT(drawnIn(picture, event.ageLabel()), 0);
    EXPECT_GT(drawnIn(picture, event.detailLabel()), 0);
    EXPECT_GT(drawnIn(picture, event.confirmButton()), 0);
    EXPECT_GT(drawnIn(picture, event.rejectButton()), 0);
    EXPECT_LE(event.confirmButton()->bounds().x1, event.rejectButton()->bounds().x0);
    EXPECT_EQ(event.confirmButton()->bounds().y0, event.rejectButton()->bounds().y0);

    record.readOnly = 1;
    record.kind = 7;
    record.text = os::String(u"Queuing traffic for 2 km");
    RoadEventInfoDlg message(events_, os::Point{0, 0}, record, 1'800'000'000);
    const graphics::Painter readOnly = draw(message, named("road_event_info_read_only"));
    EXPECT_GT(drawnIn(readOnly, message.detailLabel()), 0);
    EXPECT_EQ(message.ageLabel(), nullptr);
    EXPECT_EQ(message.confirmButton(), nullptr);
}

TEST_P(RoadEventDialogsLook, TheEventInfoDialogOfAnEventWithoutATime) {
    app::StatusText record;
    record.kind = 7;
    record.lanes = 0;
    record.text = os::String();
    record.time = RoadEventInfoDlg::kNoTime;
    RoadEventInfoDlg event(events_, os::Point{0, 0}, record, 1'800'000'000);
    const graphics::Painter picture = draw(event, named("road_event_info_no_time"));
    EXPECT_EQ(event.ageLabel(), nullptr) << "no age told from 1970";
    EXPECT_GT(drawnIn(picture, event.typeLabel()), 0);
    EXPECT_GT(drawnIn(picture, event.confirmButton()), 0);
    EXPECT_GT(drawnIn(picture, event.rejectButton()), 0);
    // The votes stand right under the type, with no empty line between.
    EXPECT_LT(event.confirmButton()->bounds().y0 - event.typeLabel()->bounds().y1,
              event.typeLabel()->bounds().height());
}

INSTANTIATE_TEST_SUITE_P(DayAndNight, RoadEventDialogsLook, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Night" : "Day";
                         });

// The events button's command, run as the map screen runs it: the event at
// the point in "Event info", else "New event" whose record goes to the
// service as a new event at the point.
class RoadEventCommandRun : public testing::SettingsPageRun {
protected:
    enum Step : std::int32_t { kProbe = 1, kChooseWorks, kOk, kConfirm, kCloseAll };

    RoadEventCommandRun() : view_(render::testing::calibratedView()) {
        app_.onCommand = [this](std::int32_t id, std::intptr_t) { onStep(id); };
    }

    void onStep(std::int32_t id) {
        app::Window* top = app_.topWindow();
        auto* report = dynamic_cast<RoadEventDlg*>(top);
        auto* info = dynamic_cast<RoadEventInfoDlg*>(top);
        switch (id) {
        case kProbe:
            probes.push_back(topCaption());
            break;
        case kChooseWorks:
            ASSERT_NE(report, nullptr);
            tap(report->typeButton(2));
            tap(report->laneButton(RoadEventDlg::kRightLane));
            break;
        case kOk:
            ASSERT_NE(report, nullptr);
            tap(report->okButton());
            break;
        case kConfirm:
            ASSERT_NE(info, nullptr);
            tap(info->confirmButton());
            break;
        case kCloseAll:
            closeLeftOpen(left);
            break;
        default:
            break;
        }
    }
    void run(RoadEventMapAccess& access, const os::Point& point, std::initializer_list<std::int32_t> steps) {
        for (std::int32_t step : steps) app_.postMessage(step, 0);
        app_.postMessage(kCloseAll, 0);
        access.openAt(point);
        app::testing::pumpAll(app_.host().pump());
    }

    render::MapViewport view_;
    testing::FakeRoadEventsService events_;
    std::vector<std::string> probes;
    std::vector<std::string> left;
};

TEST_F(RoadEventCommandRun, WithoutAnEventThereTheUserReportsANewOne) {
    RoadEventMapAccess access(
        events_, [this] { return &view_; }, [] { return std::int64_t{1'800'000'000}; });
    run(access, view_.center, {kProbe, kChooseWorks, kOk, kProbe});
    EXPECT_EQ(probes, (std::vector<std::string>{"New event", "none"}));
    ASSERT_EQ(events_.actions.size(), 1u);
    EXPECT_EQ(events_.actions[0].action, services::traffic::RoadEventAction::kNewEvent);
    EXPECT_EQ(events_.actions[0].position, view_.center);
    EXPECT_EQ(events_.actions[0].description.kind, 3);
    EXPECT_EQ(events_.actions[0].description.lanes, 1);
    EXPECT_TRUE(left.empty()) << left.front() << " was left open";
}

TEST_F(RoadEventCommandRun, AnEventNearThePointIsShownToVoteOn) {
    RoadEventMapAccess access(
        events_, [this] { return &view_; }, [] { return std::int64_t{1'800'000'000}; });
    const os::Point at{view_.center.x + 20, view_.center.y - 10};
    events_.add(at, 2, u"Camera");
    run(access, view_.center, {kProbe, kConfirm, kProbe});
    EXPECT_EQ(probes, (std::vector<std::string>{"Event info", "none"}));
    ASSERT_EQ(events_.actions.size(), 1u);
    EXPECT_EQ(events_.actions[0].action, services::traffic::RoadEventAction::kConfirm);
    EXPECT_EQ(events_.actions[0].position, at);
    EXPECT_TRUE(left.empty()) << left.front() << " was left open";

    // While the service takes no reports nothing opens.
    events_.actions.clear();
    probes.clear();
    events_.takesReports = false;
    run(access, view_.center, {kProbe});
    EXPECT_EQ(probes, (std::vector<std::string>{"none"}));
    EXPECT_TRUE(events_.actions.empty());
}

class RoadEventsTown : public testing::SettingsSkinLook {
protected:
    RoadEventsTown() : SettingsSkinLook(800, 480) {}

    // An event of the type under the screen point of the view.
    void eventAt(const render::MapViewport& view, os::Point screen, std::int32_t type) {
        os::Point map;
        view.screenToMap(screen.x, screen.y, map);
        events_.add(map, type, u"on the map");
    }

    static std::vector<graphics::Color> pixelsOf(graphics::Painter& page) {
        std::vector<graphics::Color> pixels;
        for (std::int32_t y = 0; y < page.height(); ++y)
            for (std::int32_t x = 0; x < page.width(); ++x) page.getPixel(pixels.emplace_back(), x, y);
        return pixels;
    }
    static std::int32_t changedAround(const graphics::Painter& page,
                                      const std::vector<graphics::Color>& before, os::Point at,
                                      std::int32_t half) {
        std::int32_t changed = 0;
        for (std::int32_t y = std::max(0, at.y - half); y < std::min(page.height(), at.y + half); ++y)
            for (std::int32_t x = std::max(0, at.x - half); x < std::min(page.width(), at.x + half); ++x) {
                graphics::Color c = 0;
                page.getPixel(c, x, y);
                if (c != before[static_cast<std::size_t>(y * page.width() + x)]) ++changed;
            }
        return changed;
    }

    testing::FakeRoadEventsService events_;
};

TEST_F(RoadEventsTown, TheEventsStandOnTheMapAndATapOnAnIconFindsItsEvent) {
    render::testing::DemoTownFrame town{os::RefPtr<render::Skin>(skin_->skin()), 1, false, true};
    const render::MapViewport view = town.view(render::testing::DemoTownFrame::kStreetLevel, 90);
    ASSERT_TRUE(town.frame(view));
    const std::vector<graphics::Color> before = pixelsOf(town.page());
    const os::Point accident{200, 150}, camera{230, 160}, works{520, 300}, other{640, 120};
    eventAt(view, accident, 1);
    eventAt(view, camera, 2);
    eventAt(view, works, 3);
    eventAt(view, other, 7);
    RoadEventMapAccess access(events_, [&view] { return &view; });
    CursorCard card;
    access.drawEvents(town.context(), card);
    EXPECT_EQ(access.drawnPositions().size(), 4u) << "no declutter at street level";
    for (const os::Point at : {accident, camera, works, other})
        EXPECT_GT(changedAround(town.page(), before, at, 8), 60) << at.x << "," << at.y;
    EXPECT_EQ(changedAround(town.page(), before, os::Point{400, 420}, 20), 0);
    EXPECT_FALSE(graphics::testing::saveForLooking(town.page(), "road_events_town").empty());

    // A tap beside the works' icon picks it; the card put there shows it.
    ASSERT_TRUE(access.pickAt(card, os::Point{works.x + 5, works.y - 4}));
    os::Point tapped;
    view.screenToMap(works.x + 5, works.y - 4, tapped);
    card.set(tapped, view, nullptr);
    RoadEventSummary picked;
    ASSERT_TRUE(access.cardEvent(card, picked));
    EXPECT_EQ(picked.type, 3);
    EXPECT_TRUE(access.isAt(picked, card.point()));
    EXPECT_FALSE(access.pickAt(card, os::Point{400, 420})) << "no icon there";
}

TEST_F(RoadEventsTown, AtTownLevelTheSecondOfTwoCloseEventsIsLeftOut) {
    render::testing::DemoTownFrame town{os::RefPtr<render::Skin>(skin_->skin()), 1, false, true,
                                        os::Point{320, 240}};
    const render::MapViewport view = town.view(render::testing::DemoTownFrame::kTownLevel, 90);
    ASSERT_TRUE(town.frame(view));
    const std::vector<graphics::Color> before = pixelsOf(town.page());
    const os::Point first{120, 100}, close{130, 106}, apart{220, 160};
    eventAt(view, first, 1);
    eventAt(view, close, 2);
    eventAt(view, apart, 4);
    RoadEventMapAccess access(events_, [&view] { return &view; });
    CursorCard card;
    access.drawEvents(town.context(), card);
    ASSERT_EQ(access.drawnPositions().size(), 2u);
    EXPECT_EQ(access.drawnPositions()[0], events_.events[0].first);
    EXPECT_EQ(access.drawnPositions()[1], events_.events[2].first);
    EXPECT_GT(changedAround(town.page(), before, apart, 6), 30);
    // The second one's pixel, away from the first's icon, still shows the map.
    const os::Point beyond{close.x + 12, close.y};
    EXPECT_EQ(changedAround(town.page(), before, beyond, 2), 0);
    // A tap on it finds the first, the one drawn.
    ASSERT_TRUE(access.pickAt(card, close));
    os::Point tapped;
    view.screenToMap(close.x, close.y, tapped);
    card.set(tapped, view, nullptr);
    RoadEventSummary picked;
    ASSERT_TRUE(access.cardEvent(card, picked));
    EXPECT_EQ(picked.type, 1);
    EXPECT_FALSE(graphics::testing::saveForLooking(town.page(), "road_events_town_declutter").empty());
    EXPECT_EQ(graphics::testing::compareWithGolden(town.page(), __FILE__, "road_events_declutter"), "");
}

}  // namespace
}  // namespace screens
