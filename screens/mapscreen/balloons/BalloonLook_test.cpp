// The four balloons drawn on the software path over the fixture's pictures,
// compared pixel for pixel with goldens (testdata/balloon_<kind>.png) and
// saved in look/; their texts are checked as the recorded draws, since text
// stays out of the goldens.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/mapscreen/balloons/BalloonKinds.h"
#include "screens/mapscreen/balloons/ObjectPanel.h"
#include "screens/mapscreen/balloons/OverlayManager.h"
#include "screens/testing/BalloonFixture.h"

namespace screens {
namespace {

constexpr std::int32_t kWidth = 320;
constexpr std::int32_t kHeight = 120;
constexpr graphics::Color kGround = 0xFF507050u;

// The fixture supplies the area, frame, view and fake services. As base class members they are
// built before manager_ and destroyed after it, so the manager can refer to them throughout.
class BalloonLook : public testing::BalloonFixture {
protected:
    BalloonLook() : manager_(area_, frame_) {}

    // The balloon with its tip at (x, 110), on a plain ground; "" when the
    // picture is the golden one.
    std::string drawAndCompare(OverlayPanel* panel, std::int32_t x, const std::string& name) {
        // A missing balloon gives a non-empty string, so the caller's comparison with "" fails
        // with a readable reason instead of a null dereference.
        if (panel == nullptr) return "no balloon";
        // Forgets the texts of earlier draws; texts() therefore has to be read after this call and
        // describes this balloon only.
        testing::clearDrawnTexts();
        panel->placeAt(os::Point{x, 110});
        graphics::Painter painter(graphics::Argb32, kWidth, kHeight);
        graphics::PainterCanvas canvas(&painter);
        canvas.fillRect(os::Rect(0, 0, kWidth, kHeight), kGround);
        panel->draw(canvas);
        // Saved before the comparison, so the picture can be looked at when the golden differs.
        graphics::testing::saveForLooking(painter, name);
        return graphics::testing::compareWithGolden(painter, __FILE__, name);
    }
    // The texts drawn, joined by "|".
    static std::string texts() {
        std::string out;
        for (const std::u16string& t : testing::drawnTexts()) {
            if (!out.empty()) out += "|";
            // A carriage return becomes '^' to be visible in the expected strings, while '\n'
            // stays as it is. Other characters are cut to one byte, so the test texts have to be
            // plain ASCII.
            for (char16_t c : t) out.push_back(c == u'\r' ? '^' : static_cast<char>(c));
        }
        return out;
    }

    OverlayManager manager_;
};

TEST_F(BalloonLook, MapObject) {
    ObjectCard card;
    card.kind = 0;
    card.source = kCardMapObject;
    card.typeCode = 0x2A00;
    card.position = centre_;
    card.name = os::String(u"Mill");
    ObjectCard::setStars(card, 3);
    EXPECT_EQ(drawAndCompare(manager_.showObject(card, false), 160, "balloon_object"), "");
    // Only the name is looked for here, unlike in the other tests, which compare the full list of
    // texts.
    EXPECT_NE(texts().find("Mill"), std::string::npos) << texts();
}

TEST_F(BalloonLook, FriendWithAnOldPosition) {
    FriendEntry entry;
    entry.idA = 1;
    entry.idB = 2;
    entry.hasProfile = true;
    entry.name = os::String(u"Ann");
    entry.caption = os::String(u"Driving");
    entry.state = 1;
    entry.hasPosition = true;
    entry.position = centre_;
    // 7200 seconds lies between one hour and one day, so the balloon carries the age badge of
    // class 2 in its online form.
    entry.positionTime = friends_.now - 7200;
    friends_.entries.push_back(entry);
    EXPECT_EQ(drawAndCompare(manager_.showFriend(nullptr, 1, 2), 60, "balloon_friend"), "");
    // The order is the drawing order: the avatar's caption on the left part comes before the two
    // labels of the middle.
    EXPECT_EQ(texts(), "online|Ann|Driving");
}

TEST_F(BalloonLook, RoadEventWithVoteButtons) {
    events_.hasEvent = true;
    events_.event.type = 3;
    events_.event.lanes = 4;
    events_.event.comment = os::String(u"Two cars");
    // 300 seconds before the fake clock's now, which the text shows as "5 minutes".
    events_.event.created = events_.now - 300;
    events_.event.position = centre_;
    CursorCard card;
    card.set(centre_, view_, nullptr);
    EXPECT_EQ(drawAndCompare(manager_.showRoadEvent(card), 160, "balloon_road_event"), "");
    // All three lines are in one label, so they are recorded as one text with "^\n" at the breaks
    // and no "|".
    EXPECT_EQ(texts(), "Accident, 5 minutes^\nLeft lane.^\nTwo cars");
}

TEST_F(BalloonLook, DispatchVehicleNearTheRightEdge) {
    dispatch_.vehicles.push_back(DispatchVehicle{os::String(u"V-1"), os::String(u"Van"), centre_});
    // The tip stands 30 pixels from the right edge of the 320 pixel picture, so a balloon centred
    // on it would not fit if wider than 60.
    EXPECT_EQ(drawAndCompare(manager_.showVehicle(os::String(u"V-1")), 290, "balloon_vehicle"), "");
    EXPECT_EQ(texts(), "Van^\nV-1");
}

}  // namespace
}  // namespace screens
