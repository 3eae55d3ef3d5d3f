// The map object's balloon over fake skin looks: the selection and its
// rating (stars beyond 5 are no rating), no balloon without a selection
// style, the left widget for each kind and source of card, the text and
// the layout it takes, the stars under it, and the tip standing on the
// object as drawn unless the balloon is fixed.
#include "screens/mapscreen/balloons/ObjectPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "screens/mapscreen/balloons/OverlayManager.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/testing/BalloonFixture.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

namespace img = graphics::img;
using testing::utf8;

// Answers with values a test can recognise and records what it was asked. An icon number is 1000
// plus the type, so type 20 reads back as 1020. The records are mutable because the interface's
// methods are const.
class FakeLooks final : public MapObjectLooks {
public:
    SelectionStyle selectionStyle(std::uint16_t type, const os::String&, std::uint8_t rating,
                                  std::int32_t halfHeight) const override {
        asked.push_back({type, rating, halfHeight});
        // The pair of -1 is a style that is not present, which makes showObject() give up.
        return styled ? SelectionStyle{2, 1} : SelectionStyle{-1, -1};
    }
    ObjectStyle objectStyle(std::uint16_t, const os::String&) const override { return style; }
    graphics::ImageSpec styleImage(std::int32_t) const override { return img::kPoiCrossroad; }
    std::int32_t pointIconOf(std::uint16_t type) const override { return 1000 + type; }
    void drawSymbol(graphics::Canvas& canvas, const os::Rect& rect, std::uint16_t type,
                    const render::MapViewport&) const override {
        ++symbolsDrawn;
        // The type sits in the low bits of an opaque colour: type 0x55 paints 0xFF000055, so one
        // pixel shows which symbol was drawn.
        canvas.fillRect(rect, 0xFF000000u | type);
    }
    mutable std::int32_t symbolsDrawn = 0;

    struct Asked {
        std::uint16_t type;
        std::uint8_t rating;
        std::int32_t halfHeight;
    };
    mutable std::vector<Asked> asked;
    bool styled = true;
    ObjectStyle style;
};

// Kind 0 with source kCardMapObject is the one combination for which showObject() asks for a
// selection style and selects the object. The card has no rating until a test sets one.
ObjectCard pointCard(const os::Point& at) {
    ObjectCard card;
    card.kind = 0;
    card.source = kCardMapObject;
    card.typeCode = 0x2A00;
    card.position = at;
    card.name = os::String(u"Old Mill Inn");
    return card;
}

// The looks are taken out in the destructor's body, before looks_ itself is destroyed, so no
// pointer to it is left installed for the next test. The manager goes before looks_ and before the
// base fixture, whose area, frame and services it uses.
class ObjectPanelTest : public testing::BalloonFixture {
protected:
    ObjectPanelTest() : manager_(area_, frame_) { MapObjectLooks::install(&looks_); }
    ~ObjectPanelTest() override { MapObjectLooks::install(nullptr); }

    FakeLooks looks_;
    OverlayManager manager_;
};

// Follows one rating of 4 through the whole chain: into the style question, the selection's label
// and the picture under the text.
TEST_F(ObjectPanelTest, APointObjectIsSelectedWithItsRating) {
    ObjectCard card = pointCard(centre_);
    ObjectCard::setStars(card, 4);
    OverlayPanel* shown = manager_.showObject(card, false);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->kind(), OverlayPanel::kMapObject);
    ASSERT_EQ(looks_.asked.size(), 1u);
    EXPECT_EQ(looks_.asked[0].type, 0x2A00);
    EXPECT_EQ(looks_.asked[0].rating, 4);
    // Half the height of the balloon area, as showObject() passes it.
    EXPECT_EQ(looks_.asked[0].halfHeight, 120);
    ASSERT_TRUE(frame_.hasSelection());
    EXPECT_EQ(frame_.pendingLabel().point, centre_);
    EXPECT_EQ(frame_.pendingLabel().text, card.name);
    EXPECT_EQ(frame_.pendingLabel().flagA, 4) << "the rating";
    EXPECT_FALSE(manager_.isFixedObjectBalloon());
    auto* item = dynamic_cast<ObjectPanelItem*>(shown->middlePart());
    ASSERT_NE(item, nullptr);
    auto* stars = dynamic_cast<ui::ImageBox*>(item->stars());
    ASSERT_NE(stars, nullptr);
    EXPECT_TRUE(graphics::ImageSpec::equals(stars->image(), img::kDsRatingStars4));
    // The stars add their row under the text.
    EXPECT_EQ(stars->y(), item->label().y() + item->label().height());
    // The rows add up without a gap, and the item's margin surrounds them: once at the left, twice
    // in the height.
    EXPECT_EQ(item->rows().height(), item->label().height() + stars->height());
    EXPECT_EQ(item->height(), item->rows().height() + 2 * testing::kBodyMargin);
    EXPECT_EQ(item->rows().x(), item->x() + testing::kBodyMargin);
}

// The arrow on the right leads to the details screen of the places found;
// while that screen is not there, the balloon shows no arrow that would do
// nothing.
TEST_F(ObjectPanelTest, TheArrowShowsOnlyWhileTheDetailsScreenIsThere) {
    for (bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "details there" : "no details screen");
        // The panel's constructor asks for the offer once, so it has to be set before the balloon
        // is made.
        details_.offered = offered;
        OverlayPanel* shown = manager_.showObject(pointCard(centre_), false);
        ASSERT_NE(shown, nullptr);
        auto* arrow = dynamic_cast<ui::OverlayButton*>(shown->rightPart());
        // The cast gives null both for a missing part and for one of another class, so one
        // comparison serves both rounds.
        EXPECT_EQ(arrow != nullptr, offered);
        if (arrow != nullptr) {
            EXPECT_TRUE(graphics::ImageSpec::equals(arrow->image(), img::kNpPoiBalloonArrow));
        }
        manager_.hide();
    }
}

// The property is written directly, as text from a data source would be. ObjectCard::stars()
// refuses the 6, so the style is asked with 255 and the item makes no picture.
TEST_F(ObjectPanelTest, SixStarsAreNoRating) {
    ObjectCard card = pointCard(centre_);
    card.properties.set(CardAttributeKeys::starsRating(), os::String(u"6"));
    OverlayPanel* shown = manager_.showObject(card, false);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(looks_.asked.size(), 1u);
    EXPECT_EQ(looks_.asked[0].rating, 255);
    EXPECT_EQ(dynamic_cast<ObjectPanelItem*>(shown->middlePart())->stars(), nullptr);
}

TEST_F(ObjectPanelTest, WithoutASelectionStyleThereIsNoBalloon) {
    looks_.styled = false;
    EXPECT_EQ(manager_.showObject(pointCard(centre_), false), nullptr);
    EXPECT_FALSE(frame_.hasSelection());
    // A fixed balloon does not ask: it is shown, nothing is selected.
    ASSERT_NE(manager_.showObject(pointCard(centre_), true), nullptr);
    // Still one question, the one from the refused balloon above; the fixed balloon added none.
    EXPECT_TRUE(looks_.asked.size() == 1u);
    EXPECT_FALSE(frame_.hasSelection());
    EXPECT_TRUE(manager_.isFixedObjectBalloon());
}

// Checks the three places a tip can take its position from: the card before the first drawing, the
// drawn rectangle afterwards, and the card again once the balloon is fixed.
TEST_F(ObjectPanelTest, TheTipStandsOnTheDrawnObjectUnlessFixed) {
    OverlayPanel* shown = manager_.showObject(pointCard(centre_), false);
    ASSERT_NE(shown, nullptr);
    os::Point at;
    view_.mapToScreenInt(centre_.x, centre_.y, at);
    EXPECT_EQ(shown->anchorOnScreen(), at) << "not drawn yet: at the card's position";
    // Plays the part of a finished frame: the middle of 100 and 140 is 120, the top is 80. The
    // tolerance of 1 is for the way from screen to map coordinates and back.
    labels_->pinnedRect = os::Rect(100, 80, 140, 120);
    manager_.reposition(view_);
    EXPECT_NEAR(shown->anchorOnScreen().x, 120, 1);
    EXPECT_NEAR(shown->anchorOnScreen().y, 80, 1);

    // The rectangle is still set in the fake, yet the fixed balloon must return to the card's
    // position.
    shown = manager_.showObject(pointCard(centre_), true);
    ASSERT_NE(shown, nullptr);
    manager_.reposition(view_);
    EXPECT_EQ(shown->anchorOnScreen(), at);
}

// Each row gives kind, source and type, then the class of widget expected and, for kIcon only, its
// icon kind.
TEST_F(ObjectPanelTest, TheLeftWidgetFollowsTheCardsKindAndSource) {
    enum Made { kNone, kIcon, kSkinIcon, kSymbol, kFace };
    struct Case {
        std::int32_t kind;
        std::int32_t source;
        std::uint16_t type;
        Made made;
        std::int32_t iconKind;
    };
    // The icon kind shows which source reached the button: kCardAddress gives 2. The area rows of
    // types 19 and 111 come from the map but also expect 2, because areas with a point icon are
    // passed on as addresses. Type 20, next to 19 but not in the list, must take the skin icon
    // instead. Kind 5 makes nothing.
    const Case cases[] = {
        {0, kCardMapObject, 0x2A00, kIcon, 0}, {0, kCardWaypoint, 12, kIcon, 4},
        {0, kCardAddress, 0x2800, kIcon, 2},   {1, kCardMapObject, 5, kSymbol, 0},
        {2, kCardAddress, 20, kIcon, 2},       {3, kCardSearchItem8, 20, kIcon, 3},
        {2, kCardMapObject, 19, kIcon, 2},     {2, kCardMapObject, 111, kIcon, 2},
        {2, kCardMapObject, 20, kSkinIcon, 0}, {4, kCardMapObject, 0, kFace, 0},
        {5, kCardMapObject, 0, kNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "kind " << c.kind << " source " << c.source << " type " << c.type);
        ui::Widget* w = ObjectPanel::createIconButton(area_, c.kind, c.source, c.type, os::String(u"X"));
        switch (c.made) {
        case kNone:
            EXPECT_EQ(w, nullptr);
            break;
        case kIcon: {
            auto* icon = dynamic_cast<PanelIconButton*>(w);
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->iconKind(), c.iconKind);
            EXPECT_EQ(icon->objectType(), c.type);
            break;
        }
        case kSkinIcon: {
            auto* icon = dynamic_cast<PanelSkinIconButton*>(w);
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->icon(), 1000 + c.type);
            break;
        }
        case kSymbol:
            EXPECT_NE(dynamic_cast<PanelSymbolButton*>(w), nullptr);
            break;
        case kFace: {
            auto* face = dynamic_cast<ui::OverlayButton*>(w);
            ASSERT_NE(face, nullptr);
            EXPECT_TRUE(graphics::ImageSpec::equals(face->image(), img::kNpPoiBalloonIcon));
            break;
        }
        }
        // The widgets are made without a parent, so the test owns them; deleting the null of the
        // kNone row does nothing.
        delete w;
    }
}

// The symbol's picture is kept for an inner rectangle of the same size, so the fake's draw count
// must not grow when the same size is set twice.
TEST_F(ObjectPanelTest, ALinesSymbolIsDrawnOnceForItsSizeAndBlittedIntoTheFace) {
    PanelSymbolButton button(area_, 0x55);
    button.setPosition(os::Point{10, 10});
    button.setSize(button.size());
    ASSERT_EQ(looks_.symbolsDrawn, 1);
    button.setSize(button.size());
    EXPECT_EQ(looks_.symbolsDrawn, 1) << "the same inner rectangle keeps its picture";
    graphics::Painter painter(graphics::Argb32, 60, 60);
    graphics::PainterCanvas canvas(&painter);
    // White ground differs from both the symbol's colour and an unpainted black pixel, so the
    // middle can match only if the symbol was really copied there.
    canvas.fillRect(os::Rect(0, 0, 60, 60), 0xFFFFFFFFu);
    button.paint(canvas);
    graphics::Color middle = 0, corner = 0;
    // The button stands at (10, 10): half its size further on is the middle of the face, and (10,
    // 10) itself is the frame's corner.
    painter.getPixel(middle, 10 + button.width() / 2, 10 + button.height() / 2);
    painter.getPixel(corner, 10, 10);
    EXPECT_EQ(middle, 0xFF000055u) << "the symbol inside the face";
    EXPECT_NE(corner, 0xFF000055u) << "the face's frame around it";
}

TEST_F(ObjectPanelTest, TheIconsOfPointsBySkinStyle) {
    // No style: the unknown object.
    looks_.style = ObjectStyle{0, MapObjectLooks::kNoStyle, {0, 0}, 0};
    PanelIconButton unknown(0, 0x2A00, os::String(u"X"));
    EXPECT_TRUE(graphics::ImageSpec::equals(unknown.iconImage(), img::kPoiUnknown));
    // A style: its picture; with an icon number the skin's pair for the face.
    looks_.style = ObjectStyle{3, 7, {0, 0}, 0};
    PanelIconButton styled(0, 0x2A00, os::String(u"X"));
    EXPECT_TRUE(graphics::ImageSpec::equals(styled.iconImage(), img::kPoiCrossroad));
    EXPECT_EQ(styled.image().kind, 1);
    // An icon number of 3 comes out as 2 * 3 - 30000 = -29994.
    EXPECT_EQ(styled.image().named.id, 2 * 3 - 30000);
    // The icon is made again when the skin changes.
    looks_.style = ObjectStyle{0, MapObjectLooks::kNoStyle, {0, 0}, 0};
    // The style alone changes nothing in a button already made; the notification has to reach it,
    // and the style must be set before that.
    app::AppListener::notifySkinChanged();
    EXPECT_TRUE(graphics::ImageSpec::equals(styled.iconImage(), img::kPoiUnknown));
    struct Case {
        std::int32_t iconKind;
        const graphics::ImageSpec* image;
    };
    // These kinds have pictures of their own: with no style set they still do not fall back to the
    // unknown object, as kind 0 does.
    for (const Case& c :
         {Case{2, &img::kPoiBuilding}, Case{3, &img::kPoiCrossroad}, Case{6, &img::kDispatchCar}}) {
        PanelIconButton button(c.iconKind, 1, os::String());
        EXPECT_TRUE(graphics::ImageSpec::equals(button.iconImage(), *c.image)) << c.iconKind;
    }
}

TEST_F(ObjectPanelTest, TheTextIsTheFullDescription) {
    ObjectCard card = pointCard(centre_);
    OverlayPanel* shown = manager_.showObject(card, false);
    ASSERT_NE(shown, nullptr);
    auto* item = dynamic_cast<ObjectPanelItem*>(shown->middlePart());
    ASSERT_NE(item, nullptr);
    EXPECT_NE(utf8(item->label().text()).find("Old Mill Inn"), std::string::npos);
    // The literal is split because a hex escape takes in every hex digit that follows: in one
    // piece, \x1E and B would be read as \x1EB.
    EXPECT_FALSE(
        ObjectPanelItem::needsPlainLayout(os::String(u"A\x1E"
                                                     u"B\x1F")));
    EXPECT_TRUE(ObjectPanelItem::needsPlainLayout(os::String(u"A\nB")));
}

// Covers the online branch of findCardAt(). The hotel lies 40 map units from the centre, so a card
// at its position cannot have come from the centre by chance.
TEST_F(ObjectPanelTest, AnIconDrawnAtThePointGivesItsCard) {
    testing::FakeHotel hotels(os::Point{centre_.x + 40, centre_.y}, u"Grand", 4);
    ObjectCard card;
    EXPECT_FALSE(manager_.findCardAt(os::Point{50, 50}, card)) << "nothing drawn there";
    // With no icon at the point the search ends before any service is asked.
    EXPECT_TRUE(hotels.asked.empty());

    // Put in by hand as if the last frame had drawn it. The icon covers 40 to 60 both ways, so
    // (50, 50) hits it, while x 63 is 3 pixels past its edge and must miss.
    frame_.placedLabels().pushBack(
        render::PlacedLabel{hotels.at, os::Rect(40, 40, 60, 60), OnlinePOI::kTypeCode, 1});
    ASSERT_TRUE(manager_.findCardAt(os::Point{50, 50}, card));
    ASSERT_EQ(hotels.asked.size(), 1u);
    EXPECT_EQ(hotels.asked[0], hotels.at) << "asked at the icon's map point";
    EXPECT_EQ(utf8(card.name), "Grand");
    EXPECT_EQ(card.position, hotels.at);
    std::uint32_t stars = 0;
    EXPECT_TRUE(ObjectCard::stars(card, stars));
    EXPECT_EQ(stars, 4u);
    EXPECT_FALSE(manager_.findCardAt(os::Point{63, 50}, card)) << "beside the icon, out of the tap's reach";
}

}  // namespace
}  // namespace screens
