/*
 * Decides how the route buttons of the object details dialog look, which position a press stands
 * for and which cards get a page, and then builds, lays out and handles those buttons. The free
 * functions depend only on their arguments; the dialog methods feed them its current card, page
 * and opening position. buildRouteButtons creates two or four buttons and hands them to
 * arrangeRouteButtons, which can run again to lay out the same buttons for other screen
 * dimensions. A press turns the command into a position, sends the request to the card services
 * and closes the dialog if it was accepted.
 */
#include "screens/dialogs/objects/RouteActionButtons.h"

#include "app/route/RouteRecords.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "screens/dialogs/objects/ObjectDetailsDlg.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "ui/controls/ImageButtons.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"

namespace screens {

namespace {

// The buttons take the row's width between them.
constexpr std::int32_t kRouteButtonFlags = ui::Widget::kFillWidth;
constexpr std::int32_t kRouteArrangementKind = 32;
// "ButtonsBottomMenuFont".
constexpr std::int32_t kRouteButtonFont = 20;

}  // namespace

// single selects the images for a row of just Go and Set start. The other two commands ignore it,
// since their buttons exist only when all four do. Go has no disabled image, and makeButton picks
// the constructor by that null.
RouteButtonLook routeButtonLook(std::int32_t command, bool single) {
    namespace img = graphics::img;
    switch (command) {
    case PoiDetailsDlg::kGo:
        return single ? RouteButtonLook{command, u"Go!", &img::kCmGoToSingle, &img::kCmGoToSingleP, nullptr}
                      : RouteButtonLook{command, u"Go!", &img::kCmGoTo, &img::kCmGoToP, nullptr};
    case PoiDetailsDlg::kSetStart:
        return single ? RouteButtonLook{command, u"Set start", &img::kCmBeginRouteSingle,
                                        &img::kCmBeginRouteSingleP, &img::kCmBeginRouteSingleD}
                      : RouteButtonLook{command, u"Set start", &img::kCmBeginRoute, &img::kCmBeginRouteP,
                                        &img::kCmBeginRouteD};
    case PoiDetailsDlg::kRouteThrough:
        return {command, u"Route through", &img::kCmInsertToRoute, &img::kCmInsertToRouteP,
                &img::kCmInsertToRouteD};
    case PoiDetailsDlg::kSetFinish:
        return {command, u"Set finish", &img::kCmAddToRoute, &img::kCmAddToRouteP, &img::kCmAddToRouteD};
    // An unknown command gets an empty look. The dialog code dereferences image without a check,
    // so it must ask for the four commands above only.
    default:
        return {};
    }
}

os::Point routeButtonPosition(std::int32_t command, const ObjectCard& card, const os::Point& openedAt,
                              bool firstPage) {
    // Lines and kind 2 areas extend beyond one point, so the place where the dialog was opened is
    // used for them. Set start uses it on the first page for other kinds too; Go on that page
    // takes the card's route point, or else its own position.
    if ((command == PoiDetailsDlg::kSetStart && firstPage) || card.kind == 1 || card.kind == 2)
        return openedAt;
    return card.routePoint ? card.routePoint->position() : card.position;
}

bool routeButtonPassesCard(const ObjectCard& card) {
    // When this is false, pressRouteButton sends the position without a card.
    return card.kind != 1 && card.typeCode != ObjectCard::kNoType;
}

// Maps page numbers to card indexes. With an unnamed card 0, an unnamed card 1 that has no route
// point and a card 2 named "Inn", pageIndex becomes {0, 2}, and startIndex 2 gives currentPage 1.
void buildDetailsPageIndex(const std::vector<ObjectCard>& cards, std::int32_t startIndex,
                           std::uint32_t maxPages, std::vector<std::int32_t>& pageIndex,
                           std::int32_t& currentPage) {
    pageIndex.clear();
    pageIndex.reserve(maxPages);
    currentPage = -1;
    for (std::size_t i = 0; i < cards.size() && pageIndex.size() < maxPages; ++i) {
        const ObjectCard& card = cards[i];
        // Card 0 keeps its page even without a name; later cards need a name or a route point.
        if (i != 0 && !card.routePoint && card.name.isEmpty()) continue;
        if (static_cast<std::int32_t>(i) == startIndex)
            currentPage = static_cast<std::int32_t>(pageIndex.size());
        pageIndex.push_back(static_cast<std::int32_t>(i));
    }
    // There is at least one page, even for no cards or maxPages 0, so currentPage is a valid
    // position in pageIndex. A start card that was skipped or lies past the page limit falls back
    // to page 0.
    if (pageIndex.empty()) pageIndex.push_back(0);
    if (currentPage < 0) currentPage = 0;
}

// --- The dialog's route buttons ---------------------------------------------------------------------

void PoiDetailsDlg::buildRouteButtons(ui::Widget* parent) {
    routeButtons_ = new ui::PaddingBox(parent, 0);
    routeButtons_->setFlags(ui::Widget::kFillWidth);
    // Route through and Set finish are created together or not at all; arrangeRouteButtons tests
    // just one of them to tell the two-button form.
    const bool offersRoutePoints = services_.hasRoute() && !services_.isPlanning();
    auto makeButton = [](std::int32_t command) {
        // The images for four buttons serve only to construct the button. arrangeRouteButtons,
        // called at the end, sets the ones that fit the actual count.
        const RouteButtonLook look = routeButtonLook(command, false);
        auto* button = look.disabled ? new ui::ImageButton(nullptr, os::tr(look.caption), *look.image,
                                                           look.pressed, look.disabled, kRouteButtonFont)
                                     : new ui::ImageButton(nullptr, os::tr(look.caption), *look.image,
                                                           look.pressed, kRouteButtonFont);
        button->setFlags(kRouteButtonFlags);
        return button;
    };
    goButton_ = makeButton(kGo);
    setStartButton_ = makeButton(kSetStart);
    routeThroughButton_ = offersRoutePoints ? makeButton(kRouteThrough) : nullptr;
    setFinishButton_ = offersRoutePoints ? makeButton(kSetFinish) : nullptr;
    if (services_.isCalculating()) setStartButton_->setDisabled(true);
    arrangeRouteButtons();
}

void PoiDetailsDlg::arrangeRouteButtons() {
    // Returns quietly until the container and the two permanent buttons exist.
    if (!routeButtons_ || !goButton_ || !setStartButton_) return;
    const bool single = routeThroughButton_ == nullptr;
    for (ui::ImageButton* button : {goButton_, setStartButton_, routeThroughButton_, setFinishButton_}) {
        if (!button) continue;
        std::int32_t command = kGo;
        if (button == setStartButton_) command = kSetStart;
        if (button == routeThroughButton_) command = kRouteThrough;
        if (button == setFinishButton_) command = kSetFinish;
        const RouteButtonLook look = routeButtonLook(command, single);
        button->setImages(*look.image, look.pressed, look.disabled);
        // The old arrangement lets the buttons go before it is deleted.
        if (ui::Widget* holder = button->parent()) holder->removeChild(button);
    }
    // A square screen counts as portrait. Four buttons there form a grid of two by two; two
    // buttons stay in one row in either orientation.
    const bool portrait = screenHeight_ >= screenWidth_;
    ui::Widget* arrangement = nullptr;
    if (portrait && !single) {
        auto* grid = new ui::GridLayout(nullptr, 0, 0, kRouteArrangementKind);
        grid->addWidget(goButton_, 0, 0);
        grid->addWidget(setStartButton_, 1, 0);
        grid->addWidget(routeThroughButton_, 0, 1);
        grid->addWidget(setFinishButton_, 1, 1);
        arrangement = grid;
    } else {
        auto* row = new ui::HBox(nullptr, 0, kRouteArrangementKind);
        row->addWidget(goButton_, 0);
        row->addWidget(setStartButton_, 0);
        if (routeThroughButton_) row->addWidget(routeThroughButton_, 0);
        if (setFinishButton_) row->addWidget(setFinishButton_, 0);
        arrangement = row;
    }
    routeButtons_->addChild(arrangement);
    // The new arrangement is added before the old one goes, so the old one is child 0. On the
    // first call there is one child and nothing to delete.
    if (routeButtons_->childCount() >= 2) delete routeButtons_->childAt(0);
}

os::Point PoiDetailsDlg::routePosition(std::int32_t command) const {
    return routeButtonPosition(command, currentCard(), openedAt_, currentPage_ == 0);
}

bool PoiDetailsDlg::pressRouteButton(std::int32_t command) {
    const ObjectCard& card = currentCard();
    // Taken by value before the request and the closing, so centring the map doesn't depend on the
    // current card or page afterwards.
    const os::Point position = routePosition(command);
    const app::RoutePlanPoint point(position);
    const bool done = services_.routeRequest(command, point, routeButtonPassesCard(card) ? &card : nullptr);
    // A refused request leaves the dialog open, but the map is centred on the position either way.
    if (done) closeWith(kRouteCommand, kToMapCode);
    services_.setMapCenter(position);
    return done;
}

}  // namespace screens
