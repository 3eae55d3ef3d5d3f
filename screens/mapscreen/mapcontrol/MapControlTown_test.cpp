// The map control over the demo town in the default skin: its offscreen
// painter is made again only for a new size; a failure inside the frame
// draws the damaged-map text (a hardware fault makes its crash text) and
// leaves the control usable; background work holds the top window busy
// instead of asking for frames; the main window takes a place back from a
// dialog; the card label beside "Go!" shows the card's text; and the map of
// a map point dialog at the town's middle with the balloon of the place,
// pixel for pixel (no text: map labels off, the balloon's text recorded),
// saved in look/ as map_point_dialog_town.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "base/text/Units.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "map/formats/Map.h"
#include "render/context/MapRenderContext.h"
#include "render/frame/FrameSeams.h"
#include "render/frame/MapFrame.h"
#include "screens/mapscreen/balloons/BalloonParts.h"
#include "screens/mapscreen/balloons/OverlayPanel.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/mapscreen/mapcontrol/MapControl.h"
#include "screens/mapscreen/mapcontrol/MapPointDlg.h"
#include "screens/testing/BalloonFixture.h"
#include "screens/testing/TownMapWindow.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/testing/FixedTextLayout.h"

namespace screens::mapcontrol {
namespace {

using render::testing::DemoTownFrame;

class RecordingHost final : public render::MapScreenHost {
public:
    void drawError(render::MapRenderContext& ctx, const os::String& message) override {
        messages.push_back(message);
        render::MapScreenHost::drawError(ctx, message);
    }
    std::vector<os::String> messages;
};

std::vector<std::string> gCrashTexts;

int recordCrash(const os::String& text, std::uintptr_t) {
    gCrashTexts.push_back(os::toUtf8String(text));
    return 0;
}

class FailingDispatch final : public ControlDispatch {
public:
    void drawLayer(graphics::Canvas&, render::MapRenderContext&) override {
        if (fault) {
            os::ExceptionRecord record;
            record.code = 0xC0000005u;
            record.parameterCount = 2;
            throw os::ESEH(0, record, 0, &recordCrash);
        }
        if (fail) throw std::runtime_error("vehicle layer");
    }
    bool fail = true;
    bool fault = false;
};

class BusyWork final : public BackgroundWork {
public:
    bool busy() const override { return working; }
    bool working = true;
};

class MapControlOnTown : public testing::TownMapWindowTest {
protected:
    os::Point townCentre() const {
        const map::demo::Node centre = town_->model().towns.at(0).centre;
        return os::Point{centre.x, centre.y};
    }
    // The map's card of a fuel station at the town's middle.
    ObjectCard fuelCard() const {
        ObjectCard card;
        card.kind = 0;
        card.source = kCardMapObject;
        card.typeCode = 0x2f00;
        card.position = townCentre();
        card.name = u"Fuel";
        return card;
    }
    // A control at the town's middle at the street level, labels off.
    std::unique_ptr<MapControl> townControl(std::int32_t width, std::int32_t height) {
        auto control = std::make_unique<MapControl>(nullptr, false);
        control->setSize(ui::Size{width, height});
        control->setCenter(townCentre());
        control->setScale(DemoTownFrame::kStreetLevel);
        control->renderContext().setLabelLayout(nullptr);
        return control;
    }
};

TEST_F(MapControlOnTown, OnlyANewSizeMakesANewOffscreenPainter) {
    std::unique_ptr<MapControl> control = townControl(160, 120);
    graphics::Painter page(graphics::Argb32, 320, 240);
    graphics::PainterCanvas canvas(&page);
    control->paint(canvas);
    ASSERT_EQ(control->paintersMade(), 1u);
    const graphics::Painter* first = control->offscreen();
    EXPECT_FALSE(control->firstFrame());
    control->paint(canvas);
    EXPECT_EQ(control->paintersMade(), 1u);
    EXPECT_EQ(control->offscreen(), first);
    control->setSize(ui::Size{200, 100});
    control->paint(canvas);
    EXPECT_EQ(control->paintersMade(), 2u);
    ASSERT_NE(control->offscreen(), nullptr);
    EXPECT_EQ(control->offscreen()->width(), 200);
    control->paint(canvas);
    EXPECT_EQ(control->paintersMade(), 2u);
}

TEST_F(MapControlOnTown, AFailureInTheFrameDrawsTheDamagedMapTextAndTheControlGoesOn) {
    FailingDispatch dispatch;
    RecordingHost host;
    ControlDispatch::install(&dispatch);
    render::MapScreenHost::install(&host);
    std::unique_ptr<MapControl> control = townControl(160, 120);
    graphics::Painter page(graphics::Argb32, 160, 120);
    graphics::PainterCanvas canvas(&page);
    control->paint(canvas);
    ASSERT_EQ(host.messages.size(), 1u);
    os::String name;
    map::Map::currentMap()->getName(name);
    EXPECT_EQ(host.messages.front(), os::String(u"Internal error while rendering map (the file is probably "
                                                u"damaged):\n") +
                                         name);
    EXPECT_TRUE(control->firstFrame()) << "a failed frame is not the first one drawn";

    // A hardware fault has its crash text made, and no message on the map.
    gCrashTexts.clear();
    dispatch.fault = true;
    control->paint(canvas);
    EXPECT_EQ(gCrashTexts.size(), 1u);
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(control->firstFrame());

    dispatch.fault = false;
    dispatch.fail = false;
    control->markDirty();
    control->paint(canvas);
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_FALSE(control->firstFrame());
    render::MapScreenHost::install(window_.get());
    ControlDispatch::install(nullptr);
}

TEST_F(MapControlOnTown, BackgroundWorkHoldsTheTopWindowBusyInsteadOfAskingForFrames) {
    BusyWork work;
    BackgroundWork::install(&work);
    {
        std::unique_ptr<MapControl> control = townControl(160, 120);
        graphics::Painter page(graphics::Argb32, 160, 120);
        graphics::PainterCanvas canvas(&page);
        control->paint(canvas);
        EXPECT_TRUE(control->holdsBusy());
        EXPECT_FALSE(control->isDirty()) << "no frame asked for while the work runs";
        control->paint(canvas);
        EXPECT_EQ(work.busyCount(), 1) << "one count, however many frames";
        work.working = false;
        control->paint(canvas);
        EXPECT_FALSE(control->holdsBusy());
        EXPECT_EQ(work.busyCount(), 0);
        work.working = true;
        control->paint(canvas);
        EXPECT_EQ(work.busyCount(), 1);
    }
    EXPECT_EQ(work.busyCount(), 0) << "a control that goes lets go of its count";
    BackgroundWork::install(nullptr);
}

TEST_F(MapControlOnTown, TheMainWindowTakesThePlaceBackFromADialog) {
    ObjectCard card;
    card.position = os::Point{townCentre().x + 200, townCentre().y - 100};
    card.name = u"Fuel";
    CursorCard& cursor = window_->cursorCard();
    cursor.setHidden(true);
    window_->showObjectAt(card.position, 0.0f, &card);
    EXPECT_FALSE(cursor.hidden());
    EXPECT_TRUE(cursor.hasObject());
    EXPECT_EQ(cursor.point(), card.position);
    EXPECT_EQ(cursor.radius(), window_->view().tapRadiusAtMapPoint(card.position))
        << "radius 0: the tap radius";
    ASSERT_NE(cursor.firstCard(), nullptr);
    EXPECT_EQ(cursor.firstCard()->name, os::String(u"Fuel"));

    const os::SettingsUnitPreferences units;
    window_->view().setScale(window_->screenSize(), units, nullptr, 6.0f);
    ASSERT_NE(window_->frameView().scale, 6.0f);
    window_->syncViews();
    EXPECT_EQ(window_->frameView().scale, 6.0f);

    settings::Settings::instance().KeepVisible.set(true);
    window_->stopFollowing();
    EXPECT_FALSE(settings::Settings::instance().KeepVisible.get());
}

TEST_F(MapControlOnTown, TheMapOfAPointDialogOverTheTownWithItsBalloon) {
    // Between the street and the town level: several blocks of the middle.
    // The first frame finds what stands at the point and gives it the
    // balloon, whose tip then marks the point in place of the cursor marker.
    // The details screen is there, so the balloon has its arrow too.
    struct DetailsThere final : PlaceSearch {
        bool offersDetails() const override { return true; }
    } details;
    PlaceSearch::install(&details);
    struct Uninstall {
        ~Uninstall() { PlaceSearch::install(nullptr); }
    } uninstall;
    const auto drawDialog = [this](graphics::Painter& page, os::String& place) {
        MapPointDlg dialog(townCentre(), 0.0f, 6, nullptr, nullptr, nullptr, nullptr);
        dialog.create();
        MapControl& map = *dialog.mapControl();
        map.setPosition(ui::Point{0, 0});
        map.setSize(ui::Size{320, 240});
        map.renderContext().setLabelLayout(nullptr);
        graphics::PainterCanvas canvas(&page);
        map.draw(canvas);
        EXPECT_EQ(map.currentBalloonKind(), OverlayPanel::kMapObject);
        dialog.text(place);
    };
    graphics::Painter page(graphics::Argb32, 320, 240);
    {
        // The balloon's text is checked as the calls that draw it, not as
        // pixels: its layouts record and draw nothing.
        struct RecordedBalloonText {
            RecordedBalloonText() {
                PanelTextItem::setLayoutMaker(&testing::recordingLayout);
                testing::clearDrawnTexts();
            }
            ~RecordedBalloonText() { PanelTextItem::setLayoutMaker(nullptr); }
        } recorded;
        os::String place;
        drawDialog(page, place);
        ASSERT_FALSE(place.isEmpty());
        const std::vector<std::u16string>& drawn = testing::drawnTexts();
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::u16string(place.c_str())), drawn.end())
            << "the balloon names the place as the card does";
        graphics::testing::saveForLooking(page, "map_point_dialog_town");
        EXPECT_EQ(graphics::testing::compareWithGolden(page, __FILE__, "map_point_dialog_town"), "");
    }
    // With the balloon's text in the skin's font, for a look only.
    os::String place;
    drawDialog(page, place);
    graphics::testing::saveForLooking(page, "map_point_dialog_town_balloon");
}

TEST_F(MapControlOnTown, APointDialogsMapFillsItsBodyAboveTheGoRow) {
    const ObjectCard card = fuelCard();
    for (const bool select : {false, true}) {
        SCOPED_TRACE(select ? "select position" : "point dialog");
        std::unique_ptr<MapPointDlg> dialog =
            select ? MapPointDlg::forSelection(townCentre(), 4)
                   : std::make_unique<MapPointDlg>(townCentre(), 0.0f, 5, &card, nullptr, nullptr, nullptr);
        dialog->create();
        // At the program's screen size (the fixture's application has none).
        dialog->root()->setSize(ui::Size{kWidth, kHeight});
        dialog->root()->layout();
        const ui::Widget* content = dialog->contentWidget();
        ASSERT_NE(content, nullptr);
        ASSERT_GT(content->height(), 100);
        const MapControl& map = *dialog->mapControl();
        EXPECT_GT(map.width(), content->width() * 9 / 10);
        EXPECT_GT(map.height(), content->height() / 2);
        EXPECT_GE(map.y(), content->y());
        if (select) {
            EXPECT_GT(map.height(), content->height() * 9 / 10) << "no row below";
            continue;
        }
        const ui::Widget& row = *dialog->bottomRow();
        const ui::Widget& go = *dialog->goButton();
        EXPECT_GE(row.y(), map.y() + map.height()) << "the row lies below the map";
        EXPECT_LE(row.y() + row.height(), content->y() + content->height());
        EXPECT_GT(go.width(), 0);
        EXPECT_GT(go.height(), 0);
        EXPECT_GE(go.y(), row.y());
        EXPECT_GT(dialog->cardLabel()->width(), go.width()) << "the card's text takes the rest of the row";
        EXPECT_GE(dialog->cardLabel()->x(), go.x() + go.width());
        dialog->mapControl()->renderContext().setLabelLayout(nullptr);
        graphics::Painter page(graphics::Argb32, kWidth, kHeight);
        dialog->paint(page);
        graphics::testing::saveForLooking(page, "map_point_dialog_layout");
    }
}

// Beside "Go!" the row reads the card's text: the card the dialog was given,
// or the objects found at the point, the same text as the balloon's.
TEST_F(MapControlOnTown, TheCardLabelBesideGoShowsTheCardsText) {
    const ObjectCard fuel = fuelCard();
    struct Case {
        const char* name;
        const ObjectCard* card;
    };
    for (const Case& c : {Case{"a card given", &fuel}, Case{"the objects at the point", nullptr}}) {
        SCOPED_TRACE(c.name);
        MapPointDlg dialog(townCentre(), 0.0f, 5, c.card, nullptr, nullptr, nullptr);
        dialog.create();
        dialog.root()->setSize(ui::Size{320, 240});
        dialog.root()->layout();
        dialog.mapControl()->renderContext().setLabelLayout(nullptr);
        auto* recorded = new ui::testing::FixedTextLayout();
        CardLabel& label = *dialog.cardLabel();
        label.setTextLayout(recorded);
        graphics::Painter page(graphics::Argb32, 320, 240);
        dialog.paint(page);

        os::String wanted;
        dialog.text(wanted);
        ASSERT_FALSE(wanted.isEmpty());
        EXPECT_EQ(label.text(), wanted);
        ASSERT_EQ(recorded->draws.size(), 1u) << "the label drew no text";
        const ui::testing::FixedTextLayout::Draw& drawn = recorded->draws.front();
        EXPECT_EQ(drawn.text, std::u16string(wanted.c_str()));
        const ui::Widget& go = *dialog.goButton();
        EXPECT_GE(drawn.rect.x0, go.x() + go.width()) << "beside Go!";
        EXPECT_GE(drawn.rect.y0, go.y());
        EXPECT_LE(drawn.rect.y1, go.y() + go.height());
    }
}

}  // namespace
}  // namespace screens::mapcontrol
