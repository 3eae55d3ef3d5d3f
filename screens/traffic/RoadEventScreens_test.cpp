// The road event screens: the type names and icons, the "New event" dialog
// (the type buttons, the lanes that speed cameras and other warnings do not
// have, what accepting writes), the "Event info" dialog (the age, the lanes
// and description, the votes, and a read-only item without either), the new
// event and the nearest-event searches handed to the service, and the map
// access's votes and lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/testing/Printers.h"
#include "graphics/skin/NamedImages.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/testing/FakeRoadEventsService.h"
#include "screens/testing/PageFixture.h"
#include "screens/traffic/RoadEventActions.h"
#include "screens/traffic/RoadEventDlg.h"
#include "screens/traffic/RoadEventInfoDlg.h"
#include "screens/traffic/RoadEventMapAccess.h"
#include "screens/traffic/RoadEventTypes.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/TextFields.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using os::testing::toUtf8;
using services::traffic::RoadEventAction;
using testing::FakeRoadEventsService;

namespace img = graphics::img;

TEST(RoadEventTypes, NamesShortNamesIconsAndTypeButtons) {
    const struct Case {
        std::int32_t type;
        const char* name;
        const char* shortName;
        const graphics::ImageSpec* icon;
        std::int32_t button;
    } cases[] = {
        {-1, "<invalid>", "<invalid>", &img::kEvent0Vgpb, 0},
        {0, "<invalid>", "<invalid>", &img::kEvent0Vgpb, 0},
        {1, "Road accident", "Accident", &img::kEvent1Vgpb, 0},
        {2, "SPEEDCAM", "SPEEDCAM", &img::kEvent2Vgpb, 1},
        {3, "Roadworks", "Works", &img::kEvent3Vgpb, 2},
        {4, "Other warnings", "Other", &img::kEvent4Vgpb, 3},
        {7, "Other warnings", "Other", &img::kEvent7Vgpb, 3},
        {25, "Other warnings", "Other", &img::kEvent25Vgpb, 3},
        {26, "Other warnings", "Other", &img::kEvent0Vgpb, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(toUtf8(roadEventTypeName(c.type)), c.name);
        EXPECT_EQ(toUtf8(roadEventTypeShortName(c.type)), c.shortName);
        EXPECT_EQ(&roadEventIcon(c.type), c.icon);
        EXPECT_EQ(roadEventTypeButton(c.type), c.button);
    }
    // The dialogs' icons are the skin's numbered series, one per button.
    const std::int32_t first = graphics::skinImageBlockFirst(graphics::SkinImageBlock::PmEvent);
    for (std::int32_t button = 0; button < 4; ++button)
        EXPECT_EQ(roadEventTypeImage(button).named.id, first + button + 1);
}

class RoadEventDlgTest : public testing::PageFixture {
protected:
    static std::string typeCaption(RoadEventDlg& dialog) {
        ui::TextLabel* caption = dialog.typeRow()->captionLabel();
        return caption != nullptr ? toUtf8(caption->text()) : std::string();
    }
    static std::vector<bool> selectedTypes(RoadEventDlg& dialog) {
        std::vector<bool> out;
        for (std::int32_t i = 0; i < 4; ++i) out.push_back(dialog.typeButton(i)->isSelected());
        return out;
    }
    static std::vector<bool> lanesOn(RoadEventDlg& dialog) {
        return {dialog.laneOn(RoadEventDlg::kLeftLane), dialog.laneOn(RoadEventDlg::kMiddleLane),
                dialog.laneOn(RoadEventDlg::kRightLane)};
    }
};

TEST_F(RoadEventDlgTest, TheDialogShowsTheRecordsTypeLanesAndDescription) {
    const struct Case {
        std::int32_t type;
        std::uint8_t lanes;
        std::vector<bool> selected;
        const char* caption;
        bool laneRow;
        std::vector<bool> lanesShown;
    } cases[] = {
        {1, 0, {true, false, false, false}, "Type: Road accident", true, {false, false, false}},
        {1, 5, {true, false, false, false}, "Type: Road accident", true, {true, false, true}},
        {3, 2, {false, false, true, false}, "Type: Roadworks", true, {false, true, false}},
        {2, 4, {false, true, false, false}, "Type: SPEEDCAM", false, {false, false, false}},
        {7, 7, {false, false, false, true}, "Type: Other warnings", false, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption + std::to_string(c.lanes));
        app::StatusText record;
        record.kind = c.type;
        record.lanes = c.lanes;
        record.text = os::String(u"Two cars");
        RoadEventDlg dialog(record, c.type == 1);
        EXPECT_EQ(toUtf8(dialog.caption()), c.type == 1 ? "New event" : "Edit event");
        EXPECT_EQ(selectedTypes(dialog), c.selected);
        EXPECT_EQ(dialog.chosenType(), roadEventTypeButton(c.type));
        EXPECT_EQ(typeCaption(dialog), c.caption);
        EXPECT_EQ(!dialog.laneRow()->isHidden(), c.laneRow);
        EXPECT_EQ(lanesOn(dialog), c.lanesShown);
        EXPECT_EQ(toUtf8(dialog.descriptionField()->text()), "Two cars");
        EXPECT_EQ(dialog.descriptionField()->maxLength(), 512);
    }
    // The lane toggles read as their lanes.
    app::StatusText record;
    RoadEventDlg dialog(record, true);
    EXPECT_EQ(toUtf8(dialog.laneButton(RoadEventDlg::kLeftLane)->caption()), "Left\nlane");
    EXPECT_EQ(toUtf8(dialog.laneButton(RoadEventDlg::kMiddleLane)->caption()), "Middle\nlane");
    EXPECT_EQ(toUtf8(dialog.laneButton(RoadEventDlg::kRightLane)->caption()), "Right\nlane");
}

TEST_F(RoadEventDlgTest, ChoosingASpeedCameraAfterALaneHidesTheLanesAndSendsNone) {
    app::StatusText record;
    RoadEventDlg dialog(record, true);
    clickOn(dialog, dialog.laneButton(RoadEventDlg::kLeftLane));
    EXPECT_EQ(lanesOn(dialog), (std::vector<bool>{true, false, false}));
    clickOn(dialog, dialog.typeButton(1));
    EXPECT_EQ(typeCaption(dialog), "Type: SPEEDCAM");
    EXPECT_TRUE(dialog.laneRow()->isHidden());
    EXPECT_EQ(lanesOn(dialog), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(selectedTypes(dialog), (std::vector<bool>{false, true, false, false}));
    // Back on an accident the row is there again, its toggles off.
    clickOn(dialog, dialog.typeButton(0));
    EXPECT_FALSE(dialog.laneRow()->isHidden());
    EXPECT_EQ(lanesOn(dialog), (std::vector<bool>{false, false, false}));
    clickOn(dialog, dialog.typeButton(1));
    clickOn(dialog, dialog.okButton());
    EXPECT_EQ(dialog.answer, ui::StdDlg::kAccepted);
    EXPECT_EQ(record.kind, 2);
    EXPECT_EQ(record.lanes, 0);
}

TEST_F(RoadEventDlgTest, AcceptingWritesTheChoicesAndBackLeavesTheRecordAlone) {
    const struct Case {
        const char* name;
        std::int32_t button;
        std::vector<std::int32_t> taps;
        std::uint8_t lanes;
    } cases[] = {
        {"accident, left and right", 0, {0, 2}, 5},
        {"roadworks, middle", 2, {1}, 2},
        {"roadworks, middle twice", 2, {1, 1}, 0},
        {"other warning", 3, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool accept : {true, false}) {
            app::StatusText record;
            record.time = 1234;
            RoadEventDlg dialog(record, true);
            clickOn(dialog, dialog.typeButton(c.button));
            for (std::int32_t lane : c.taps) clickOn(dialog, dialog.laneButton(lane));
            dialog.descriptionField()->setText(os::String(u"Left lane closed"));
            clickOn(dialog, accept ? dialog.okButton() : dialog.backButton());
            EXPECT_TRUE(dialog.closed);
            if (accept) {
                EXPECT_EQ(dialog.answer, ui::StdDlg::kAccepted);
                EXPECT_EQ(record.kind, c.button + 1);
                EXPECT_EQ(record.lanes, c.lanes);
                EXPECT_EQ(toUtf8(record.text), "Left lane closed");
            } else {
                EXPECT_EQ(dialog.answer, ui::StdDlg::kRejected);
                EXPECT_EQ(record.kind, 1);
                EXPECT_EQ(record.lanes, 0);
                EXPECT_TRUE(record.text.isEmpty());
            }
            EXPECT_EQ(record.readOnly, 0);
            EXPECT_EQ(record.time, 1234u) << "the time is the caller's";
        }
    }
}

class RoadEventInfoDlgTest : public testing::PageFixture {
protected:
    static constexpr std::int64_t kNow = 1'800'000'000;
    static constexpr os::Point kAt{100, 200};

    static app::StatusText event(std::int32_t type, std::uint8_t lanes, const char16_t* text,
                                 std::int64_t age, std::uint8_t readOnly = 0) {
        app::StatusText record;
        record.kind = type;
        record.lanes = lanes;
        record.text = os::String(text);
        record.time = static_cast<std::uint32_t>(kNow - age);
        record.readOnly = readOnly;
        return record;
    }

    FakeRoadEventsService events_;
};

TEST_F(RoadEventInfoDlgTest, TheAgeInWordsAndNoneForATimeInTheFuture) {
    const struct Case {
        std::int64_t age;
        const char* text;
    } cases[] = {{-3600, "Added less than one minute ago"},
                 {0, "Added less than one minute ago"},
                 {300, "Added 5 minutes ago"},
                 {7200, "Added 2 hours ago"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        RoadEventInfoDlg dialog(events_, kAt, event(1, 0, u"", c.age), kNow);
        EXPECT_EQ(toUtf8(dialog.caption()), "Event info");
        ASSERT_NE(dialog.ageLabel(), nullptr);
        EXPECT_EQ(toUtf8(dialog.ageLabel()->text()), c.text);
    }
}

TEST_F(RoadEventInfoDlgTest, AnEventWithoutATimeShowsNoAgeButKeepsItsVotes) {
    // A time of 0 is no time at all: counted from 1970 it read "Added 693
    // months ago".  Any other time is told as an age.
    const struct Case {
        std::uint32_t time;
        const char* text;  // "" for no age line
    } cases[] = {{0, ""},
                 {1, "Added 694 months ago"},
                 {static_cast<std::uint32_t>(kNow - 300), "Added 5 minutes ago"},
                 {static_cast<std::uint32_t>(kNow + 60), "Added less than one minute ago"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        app::StatusText record = event(2, 1, u"Two cars", 0);
        record.time = c.time;
        EXPECT_EQ(toUtf8(RoadEventInfoDlg::ageText(c.time, kNow)), c.text);
        RoadEventInfoDlg dialog(events_, kAt, record, kNow);
        EXPECT_EQ(dialog.ageLabel() == nullptr, std::string(c.text).empty());
        if (dialog.ageLabel() != nullptr) {
            EXPECT_EQ(toUtf8(dialog.ageLabel()->text()), c.text);
        }
        EXPECT_NE(dialog.confirmButton(), nullptr);
        EXPECT_NE(dialog.rejectButton(), nullptr);
        EXPECT_EQ(toUtf8(dialog.detailLabel()->text()), "Right lane. Two cars");
    }
}

TEST_F(RoadEventInfoDlgTest, TheDetailLineJoinsTheLanesAndTheDescription) {
    const struct Case {
        std::uint8_t lanes;
        const char16_t* text;
        std::uint8_t readOnly;
        const char* detail;
    } cases[] = {
        {0, u"Oil on the road", 0, "Oil on the road"},
        {1, u"Two cars", 0, "Right lane. Two cars"},
        {7, u"", 0, "Right lane, Middle lane, Left lane."},
        {6, u"", 0, "Middle lane, Left lane."},
        {0, u"", 0, ""},
        {3, u"Closed", 1, "Closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        RoadEventInfoDlg dialog(events_, kAt, event(3, c.lanes, c.text, 60, c.readOnly), kNow);
        EXPECT_EQ(toUtf8(dialog.typeLabel()->text()), "Roadworks");
        EXPECT_EQ(toUtf8(dialog.detailLabel()->text()), c.detail);
        EXPECT_EQ(dialog.detailLabel()->isHidden(), std::string(c.detail).empty());
    }
}

TEST_F(RoadEventInfoDlgTest, AReadOnlyItemShowsNoAgeAndTakesNoVotes) {
    for (const std::uint8_t readOnly : {0, 1}) {
        SCOPED_TRACE(readOnly);
        RoadEventInfoDlg dialog(events_, kAt, event(7, 0, u"Jam", 60, readOnly), kNow);
        EXPECT_EQ(toUtf8(dialog.typeLabel()->text()), "Other warnings");
        EXPECT_EQ(dialog.ageLabel() == nullptr, readOnly != 0);
        EXPECT_EQ(dialog.confirmButton() == nullptr, readOnly != 0);
        EXPECT_EQ(dialog.rejectButton() == nullptr, readOnly != 0);
        if (dialog.confirmButton() != nullptr) {
            EXPECT_EQ(toUtf8(dialog.confirmButton()->caption()), "Confirm");
            EXPECT_EQ(toUtf8(dialog.rejectButton()->caption()), "Reject");
            EXPECT_LT(dialog.confirmButton()->bounds().x0, dialog.rejectButton()->bounds().x0 + 1);
        }
    }
}

TEST_F(RoadEventInfoDlgTest, ConfirmAndRejectSendTheirActionForTheEventsPosition) {
    const struct Case {
        bool confirm;
        std::int32_t action;
        std::int32_t answer;
    } cases[] = {{true, RoadEventAction::kConfirm, ui::StdDlg::kAccepted},
                 {false, RoadEventAction::kReject, ui::StdDlg::kRejected}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.confirm ? "confirm" : "reject");
        events_.actions.clear();
        RoadEventInfoDlg dialog(events_, kAt, event(1, 1, u"", 60), kNow);
        clickOn(dialog, c.confirm ? dialog.confirmButton() : dialog.rejectButton());
        ASSERT_EQ(events_.actions.size(), 1u);
        EXPECT_EQ(events_.actions[0].action, c.action);
        EXPECT_EQ(events_.actions[0].position, kAt);
        EXPECT_TRUE(dialog.closed);
        EXPECT_EQ(dialog.answer, c.answer);
    }
    // Back and Map send nothing.
    events_.actions.clear();
    for (const bool back : {true, false}) {
        RoadEventInfoDlg dialog(events_, kAt, event(1, 1, u"", 60), kNow);
        clickOn(dialog, back ? dialog.backButton() : dialog.mapButton());
        EXPECT_TRUE(dialog.closed);
    }
    EXPECT_TRUE(events_.actions.empty());
}

// --- What the screens hand to the service -------------------------------------------------------

class RoadEventSearchTest : public ::testing::Test {
protected:
    RoadEventSearchTest() : view_(render::testing::calibratedView()) {}

    // The map point a number of metres east and north of the view's centre.
    os::Point offset(double east, double north) const {
        const os::Point c = view_.center;
        const double unitsPerMetre = 2147483648.0 / 40075016.7;
        const double cosine = std::cos(c.y * 3.14159265358979 / 1073741824.0);
        return os::Point{c.x + static_cast<std::int32_t>(east * unitsPerMetre / cosine),
                         c.y + static_cast<std::int32_t>(north * unitsPerMetre)};
    }
    float tolerance() const { return view_.tapRadiusAtMapPoint(view_.center); }

    render::MapViewport view_;
    FakeRoadEventsService events_;
};

TEST_F(RoadEventSearchTest, ANewEventGoesToTheServiceAsActionTwoWithoutItsTime) {
    app::StatusText record;
    record.kind = 3;
    record.lanes = 2;
    record.text = os::String(u"Roadworks on the bridge");
    record.time = 99;
    roadEventSendNew(events_, os::Point{5, -7}, record);
    ASSERT_EQ(events_.actions.size(), 1u);
    const RoadEventAction& sent = events_.actions[0];
    EXPECT_EQ(sent.action, RoadEventAction::kNewEvent);
    EXPECT_EQ(sent.position, (os::Point{5, -7}));
    EXPECT_EQ(sent.description.kind, 3);
    EXPECT_EQ(sent.description.lanes, 2);
    EXPECT_EQ(toUtf8(sent.description.text), "Roadworks on the bridge");
    EXPECT_NE(sent.description.time, 99u) << "the record's time is not handed on";
}

TEST_F(RoadEventSearchTest, TheNearestEventInsideTheTapToleranceIsFound) {
    const float metres = tolerance();
    ASSERT_GT(metres, 2.0f);
    const os::Point near = offset(metres * 0.3, 0), nearer = offset(0, -metres * 0.2),
                    outside = offset(metres * 1.5, 0);
    events_.add(near, 1, u"near");
    events_.add(outside, 2, u"outside");
    events_.add(nearer, 3, u"nearer");
    os::Point position = view_.center;
    app::StatusText description;
    ASSERT_TRUE(roadEventFindNear(events_, view_, position, description));
    EXPECT_EQ(position, nearer);
    EXPECT_EQ(toUtf8(description.text), "nearer");
    ASSERT_EQ(events_.queries.size(), 1u);
    os::Rect square;
    square.setAround(view_.center, metres);
    EXPECT_EQ(events_.queries[0], square);

    // Nothing inside: both are left alone.
    position = offset(-metres * 5, 0);
    const os::Point asked = position;
    description = app::StatusText();
    EXPECT_FALSE(roadEventFindNear(events_, view_, position, description));
    EXPECT_EQ(position, asked);
    EXPECT_TRUE(description.text.isEmpty());
}

TEST_F(RoadEventSearchTest, ADrawnPointNearTheTapLeadsToTheEventStandingThere) {
    const float metres = tolerance();
    const os::Point first = offset(metres * 0.6, 0), second = offset(metres * 0.2, metres * 0.1),
                    far = offset(metres * 3, 0);
    events_.add(first, 1, u"first");
    events_.add(second, 4, u"second");
    events_.add(far, 2, u"far");
    const std::vector<os::Point> drawn = {far, first, second};
    os::Point position = view_.center;
    app::StatusText description;
    ASSERT_TRUE(roadEventFindAtPoints(events_, view_, drawn, position, description));
    EXPECT_EQ(position, second);
    EXPECT_EQ(description.kind, 4);
    // The service is asked around that point, a metre each way.
    ASSERT_EQ(events_.queries.size(), 1u);
    os::Rect metre;
    metre.setAround(second, 1.0f);
    EXPECT_EQ(events_.queries[0], metre);

    // No drawn point near the tap: the service is not asked.
    events_.queries.clear();
    position = offset(-metres * 4, 0);
    EXPECT_FALSE(roadEventFindAtPoints(events_, view_, drawn, position, description));
    EXPECT_TRUE(events_.queries.empty());
    // A drawn point whose event has gone.
    position = view_.center;
    const std::vector<os::Point> gone = {offset(-metres * 0.6, 0)};
    EXPECT_FALSE(roadEventFindAtPoints(events_, view_, gone, position, description));
    EXPECT_EQ(position, view_.center);
}

TEST_F(RoadEventSearchTest, TheMapAccessVotesNamesShortAndFindsTheEventAtAPoint) {
    RoadEventMapAccess access(
        events_, [this] { return &view_; }, [] { return std::int64_t{1'800'000'000}; });
    const os::Point at = offset(1, 1);
    events_.add(at, 2, u"Camera at the bridge");
    RoadEventSummary summary = RoadEventMapAccess::summaryOf(at, events_.events[0].second);

    EXPECT_TRUE(access.vote(summary, 1));
    EXPECT_TRUE(access.vote(summary, 0));
    ASSERT_EQ(events_.actions.size(), 2u);
    EXPECT_EQ(events_.actions[0].action, RoadEventAction::kConfirm);
    EXPECT_EQ(events_.actions[1].action, RoadEventAction::kReject);
    EXPECT_EQ(events_.actions[1].position, at);
    events_.takesReports = false;
    EXPECT_FALSE(access.vote(summary, 1));
    EXPECT_EQ(events_.actions.size(), 2u);

    EXPECT_EQ(toUtf8(access.typeName(3)), "Works");
    EXPECT_EQ(toUtf8(access.typeName(7)), "Other");
    EXPECT_EQ(access.nowSeconds(), 1'800'000'000);

    os::String text;
    ASSERT_TRUE(access.eventAt(view_.center, text));
    EXPECT_EQ(toUtf8(text), "Camera at the bridge");
    EXPECT_FALSE(access.eventAt(offset(tolerance() * 4, 0), text));

    CursorCard card;
    card.set(view_.center, view_, nullptr);
    RoadEventSummary found;
    ASSERT_TRUE(access.cardEvent(card, found));
    EXPECT_EQ(found.position, at);
    EXPECT_EQ(found.type, 2);
    EXPECT_TRUE(access.isAt(found, at));
    EXPECT_FALSE(access.isAt(found, view_.center)) << "nothing was picked at the card's point";
    // Nothing drawn yet: a tap picks nothing.
    EXPECT_FALSE(access.pickAt(card, os::Point{240, 136}));

    // The record and the summary carry the same event.
    app::StatusText record = events_.events[0].second;
    record.lanes = 5;
    record.readOnly = 1;
    record.time = 77;
    const app::StatusText back = RoadEventMapAccess::recordOf(RoadEventMapAccess::summaryOf(at, record));
    EXPECT_EQ(back.kind, record.kind);
    EXPECT_EQ(back.lanes, 5);
    EXPECT_EQ(back.readOnly, 1);
    EXPECT_EQ(back.text, record.text);
    EXPECT_EQ(back.time, 77u);
}

}  // namespace
}  // namespace screens
