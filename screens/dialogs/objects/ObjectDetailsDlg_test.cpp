// The details dialog over cards in the default skin: the pages it offers
// (ten at most), the route buttons with their command ids and the points
// they hand on, paging with wrap-around and swipes, the bottom bar and the
// back key, the first-opening question, the phone and link actions, the
// coordinates a map code hides, the online description while a loader
// runs, and headless modal runs with real taps.
#include "screens/dialogs/objects/ObjectDetailsDlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/route/RouteRecords.h"
#include "app/testing/QuietApplication.h"
#include "base/testing/Printers.h"
#include "graphics/skin/NamedImages.h"
#include "platform/UrlOpener.h"
#include "screens/dialogs/objects/ObjectDetailsPages.h"
#include "screens/dialogs/objects/RouteActionButtons.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/ChildSizedWidget.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/testing/Gestures.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// Portrait size shared by the skin fixture, by open() as its default and by the modal double. All
// three have to agree, because taps are aimed at the middle of laid-out widgets.
constexpr std::int32_t kDetailsWidth = 480;
constexpr std::int32_t kDetailsHeight = 800;
// Key words: the code in the high byte.
constexpr std::uint16_t kDetailsBackKey = 8 << 8 | 1;

// Gives "30,40" for {30, 40}, without a space. The services' log and the expected values are both
// built with it, so a change of form has to be made in the literal strings of the case tables too.
std::string pointText(const os::Point& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// A waypoint whose name and description are fixed and whose position alone varies. Cards take its
// address through routePoint and do not own it, so a test declares it before the cards that refer
// to it.
class DetailsWaypoint final : public CardWaypoint {
public:
    explicit DetailsWaypoint(os::Point at) : at_(at) {}
    os::String displayName() const override { return os::String(u"Home"); }
    os::String description() const override { return os::String(u"Front door"); }
    os::Point position() const override { return at_; }
    std::uint8_t typeByte() const override { return 1; }
    std::uint8_t secondTypeByte() const override { return 0; }

private:
    os::Point at_;
};

// Records each address as the dialog hands it over and reports success, so the list shows the text
// after the dialog has completed or refused it.
class DetailsUrlOpener final : public platform::UrlOpener {
public:
    bool open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

// The flag is a reference into the services double, not a member, because the dialog owns the
// loader and destroys it. The test can still read afterwards whether detach() was called.
class DetailsLoaderDouble final : public DetailsLoader {
public:
    explicit DetailsLoaderDouble(bool& detached) : detached_(detached) {}
    void detach() override { detached_ = true; }

private:
    bool& detached_;
};

// The program around the dialog, recording what the dialog asks of it.
class DetailsServicesDouble final : public ObjectDetailsServices {
public:
    // Writes lines such as "18 at 30,40 with card". The ending tells whether a card was passed,
    // not which one. The answer comes from commandSucceeds and decides whether the dialog closes.
    bool routeRequest(std::int32_t command, const app::RoutePlanPoint& point,
                      const ObjectCard* card) override {
        log.push_back(std::to_string(command) + " at " + pointText(point.position()) +
                      (card ? " with card" : ""));
        return commandSucceeds;
    }
    os::Point mapCenter() override { return center; }
    // Goes into the same log as the route requests, so comparing the whole log also checks the
    // order: the command first, the centring after it.
    void setMapCenter(const os::Point& point) override { log.push_back("center " + pointText(point)); }
    // The name stands in quotes so that an empty one stays visible, as in "pending 1000,2000 ''".
    void setPendingPoint(const app::RoutePlanPoint& point) override {
        log.push_back("pending " + pointText(point.position()) + " '" + toUtf8(point.name) + "'");
    }
    bool hasRoute() override { return route; }
    bool isPlanning() override { return planning; }
    bool isCalculating() override { return calculating; }
    // The position is written even when the answer is false, so a caller has to go by the answer
    // and not by whether the point has changed.
    bool currentPosition(os::Point& out) override {
        out = position;
        return positionKnown;
    }
    std::vector<os::String> categoryNames(const ObjectCard&) override { return categories; }
    std::uint32_t mapCodeAt(const os::Point&) override { return mapCode; }
    std::int32_t phoneSupportLevel() override { return phoneLevel; }
    void dial(const os::String& number) override { dialled.push_back(toUtf8(number)); }
    // Keeps the numbers of the latest question only, then answers with the scripted index: 1 picks
    // the second number, -1 stands for a cancelled choice. The list stays untouched when the
    // dialog does not ask at all.
    std::int32_t choosePhoneNumber(const std::vector<os::String>& numbers) override {
        offered.clear();
        for (const os::String& n : numbers) offered.push_back(toUtf8(n));
        return choice;
    }
    // Hands out the address of a member. The services keep the opener, and the caller must not
    // delete it.
    platform::UrlOpener* urlOpener() override { return &opener; }
    bool copyToClipboard(const os::String& text) override {
        copied.push_back(toUtf8(text));
        return true;
    }
    // The identifier is recorded before the check, so a request that finds nothing is counted as
    // well. On false the card passed in stays unwritten.
    bool onlineDetails(std::uint32_t objectId, ObjectCard& out) override {
        askedOnline.push_back(objectId);
        if (!onlineCard) return false;
        out = *onlineCard;
        return true;
    }
    // Without a service it returns null before counting, so loadersStarted counts loaders that
    // were really handed out. The requests are copied for later checks. The loader does no work of
    // its own: a test ends it by calling onLoaderDone on the dialog.
    std::unique_ptr<DetailsLoader> startLoader(const std::vector<DetailsRequest>& requests,
                                               PoiDetailsDlg&) override {
        if (!onlineService) return nullptr;
        ++loadersStarted;
        requested = requests;
        return std::make_unique<DetailsLoaderDouble>(loaderDetached);
    }

    bool commandSucceeds = true;
    // The point a modal run is expected to log as pending. It differs from the card and opening
    // positions used in the tests, so a mix-up shows in the log.
    os::Point center{1000, 2000};
    bool route = false;
    bool planning = false;
    bool calculating = false;
    bool positionKnown = false;
    os::Point position{0, 0};
    std::vector<os::String> categories;
    std::uint32_t mapCode = 0;
    // 2 gives no call button, 1 a button with the reduced picture that does nothing, 0 a button
    // that dials. The default is 2, so a test that wants to dial has to lower it first.
    std::int32_t phoneLevel = 2;
    std::int32_t choice = -1;
    bool onlineService = false;
    int loadersStarted = 0;
    // Set by the loader double and never cleared by the services. A test that checks one
    // particular closing sets it back to false beforehand.
    bool loaderDetached = false;
    std::vector<DetailsRequest> requested;
    std::vector<std::uint32_t> askedOnline;
    // Not owned. Null means that the service knows nothing about the object; otherwise the card
    // pointed to must live as long as the dialog may ask.
    const ObjectCard* onlineCard = nullptr;
    std::vector<std::string> log;
    std::vector<std::string> dialled;
    std::vector<std::string> offered;
    std::vector<std::string> copied;
    DetailsUrlOpener opener;
};

// The question hook is a plain function pointer and cannot carry state, so the count and the
// scripted answer are kept at namespace level. SetUp puts both back to 0 for each test.
std::int32_t gDetailsQuestions = 0;
std::int32_t gDetailsAnswer = 0;
std::int32_t answerDetailsQuestion(const ui::UnseenQuestion&) {
    ++gDetailsQuestions;
    return gDetailsAnswer;
}

// Runs a dialog as the script says, instead of a message loop.
class DetailsApplication final : public app::testing::QuietApplication {
public:
    // Prepares the window in the same order as open(): create, size, show. The script then runs to
    // its end in this call, and returning from it ends the modal run. The cast is unchecked, so
    // while a script is set only a PoiDetailsDlg may be run here.
    void runModal(app::Window* window) override {
        window->create();
        window->setScreenSize(kDetailsWidth, kDetailsHeight);
        window->show();
        ++runs;
        if (script) script(*static_cast<PoiDetailsDlg*>(window));
    }
    // May be empty; the dialog is then shown and the run ends at once.
    std::function<void(PoiDetailsDlg&)> script;
    int runs = 0;
};

// The defaults, kind 0 and type 0x2f01, make a point object: it is sent along with route commands
// and gets an online request. Kind 1 is a line and kind 2 an area in the tests below.
ObjectCard namedCard(const char16_t* name, os::Point at, std::int32_t kind = 0, std::uint16_t type = 0x2f01) {
    ObjectCard card;
    card.name = os::String(name);
    card.position = at;
    card.kind = kind;
    card.typeCode = type;
    return card;
}

// Setting a key again replaces its value. The phone test relies on that when it copies a card with
// two numbers and gives the copy a single one.
void setProperty(ObjectCard& card, const char16_t* key, const char16_t* value) {
    card.properties.set(os::String(key), os::String(value));
}

class ObjectDetailsTest : public skin::testing::DefaultSkinLook {
protected:
    ObjectDetailsTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kDetailsWidth, kDetailsHeight) {}
    // The settings are one instance shared by the whole program, so values left by an earlier test
    // would reach this one. With both flags off, opening a dialog asks no question and starts no
    // loader; tests that want either switch it on themselves.
    void SetUp() override {
        DefaultSkinLook::SetUp();
        settings::Settings& s = settings::Settings::instance();
        s.FirstPropertiesOpening.set(false);
        s.ShowOnlinePOI.set(false);
        gDetailsQuestions = 0;
        gDetailsAnswer = 0;
        ui::setUnseenQuestions(&answerDetailsQuestion);
    }
    // The dialog goes first, while the question hook and the skin it was opened with are still in
    // place; the base fixture is torn down last.
    void TearDown() override {
        dialog_.reset();
        ui::setUnseenQuestions(nullptr);
        DefaultSkinLook::TearDown();
    }
    // Opens a dialog as a modal run would, but without a loop. The old dialog is destroyed before
    // the new one is built, so two never exist together, and every reference returned by an
    // earlier call is dead after the next one. The default opening point, 500,600, differs from
    // the cards' own positions, so the log shows which of the two was used.
    PoiDetailsDlg& open(const std::vector<ObjectCard>& cards, std::int32_t start = 0,
                        os::Point openedAt = {500, 600}, std::int32_t width = kDetailsWidth,
                        std::int32_t height = kDetailsHeight) {
        dialog_.reset();
        dialog_ = std::make_unique<PoiDetailsDlg>(cards, openedAt, start, services_);
        dialog_->create();
        dialog_->setScreenSize(width, height);
        dialog_->show();
        return *dialog_;
    }
    // Sends the click command straight to the dialog, past hit testing and layout. It therefore
    // also reaches a disabled button or one outside the visible part. The assertion leaves this
    // helper only, not the calling test.
    static void click(PoiDetailsDlg& dialog, ui::Widget* widget) {
        ASSERT_NE(widget, nullptr);
        ui::Command command(ui::ClickableImage::kClickCommand, widget);
        dialog.onWidgetCommand(widget, command);
    }
    // A real tap through the dialog's event handling, at the middle of the widget: bounds from 100
    // to 200 give 150. It needs a widget that is laid out and visible, hence the check that its
    // width is not zero.
    static void tapOn(PoiDetailsDlg& dialog, ui::Widget* widget) {
        ASSERT_NE(widget, nullptr);
        const ui::Rect r = widget->bounds();
        ASSERT_GT(r.x1, r.x0) << "the widget has a place on the screen";
        ui::testing::tap(dialog, {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2});
    }
    // Each text is followed by a bar, so searching for "|Front door|" finds a whole text and not a
    // part of a longer one.
    static std::string pageTexts(const PoiDetailsDlg& dialog) {
        std::string out;
        for (const os::String& text : dialog.pageTexts()) out += toUtf8(text) + "|";
        return out;
    }

    // Declared before dialog_ and so destroyed after it. The dialog is built on a reference to
    // these services and may still call them while it closes, for example to let its loader go.
    DetailsServicesDouble services_;
    std::unique_ptr<PoiDetailsDlg> dialog_;
};

// --- Pages ------------------------------------------------------------------------------------------

TEST(DetailsPageIndex, TheFirstCardAndNamedOrWaypointCardsAtMostTen) {
    DetailsWaypoint home({7, 7});
    // Builds one card per letter, so the position in the pattern is the card's index. Any letter
    // other than n and w gives a card with neither name nor waypoint.
    const auto cards = [&](const std::string& pattern) {
        // n named, - nameless, w a nameless waypoint.
        std::vector<ObjectCard> out;
        for (const char c : pattern) {
            ObjectCard card;
            if (c == 'n') card.name = os::String(u"Cafe");
            if (c == 'w') card.routePoint = &home;
            out.push_back(card);
        }
        return out;
    };
    // start and pages count cards, current counts pages. In "-n-wn" card 2 has no page, so the
    // pages are cards 0, 1, 3 and 4, and starting at card 4 opens page 3. With twelve named cards,
    // card 11 lies beyond the ten pages and page 0 is opened instead.
    const struct Case {
        std::string cards;
        std::int32_t start;
        std::vector<std::int32_t> pages;
        std::int32_t current;
    } cases[] = {
        {"n", 0, {0}, 0},
        {"-", 0, {0}, 0},                                         // the first card always
        {"-n-wn", 4, {0, 1, 3, 4}, 3},                            // a nameless map card is skipped
        {"-n-wn", 2, {0, 1, 3, 4}, 0},                            // a skipped start card opens page 0
        {"nnnnnnnnnnnn", 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},  // past the tenth
        {"nnnnnnnnnnnn", 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 9},
        {"", 0, {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cards + " from " + std::to_string(c.start));
        std::vector<std::int32_t> pages;
        // A value that no case expects, so a call that leaves the current page unwritten fails.
        std::int32_t current = -5;
        buildDetailsPageIndex(cards(c.cards), c.start, PoiDetailsDlg::kMaxPages, pages, current);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(current, c.current);
    }
}

TEST_F(ObjectDetailsTest, PagingWrapsAroundSwipesTurnPagesAndOneCardDisablesTheArrows) {
    std::vector<ObjectCard> cards;
    for (const char16_t* name : {u"Alpha", u"Beta", u"Gamma"}) cards.push_back(namedCard(name, {10, 20}));
    PoiDetailsDlg& dialog = open(cards, 1);
    EXPECT_EQ(dialog.currentPage(), 1);
    EXPECT_EQ(toUtf8(dialog.pageTexts().at(0)), "Beta");
    EXPECT_EQ(dialog.pageIndicator()->dots().size(), 3u);
    EXPECT_EQ(dialog.pageIndicator()->currentPage(), 1u);
    EXPECT_FALSE(dialog.prevButton()->isDisabled());
    EXPECT_FALSE(dialog.nextButton()->isDisabled());

    tapOn(dialog, dialog.nextButton());
    EXPECT_EQ(dialog.currentPage(), 2);
    // Turning the page must leave the focus on an arrow, so that paging can go on from there.
    // Which of the two has it is left open.
    EXPECT_TRUE(dialog.nextButton()->isFocused() || dialog.prevButton()->isFocused());
    tapOn(dialog, dialog.nextButton());
    EXPECT_EQ(dialog.currentPage(), 0) << "past the last comes the first";
    EXPECT_EQ(toUtf8(dialog.pageTexts().at(0)), "Alpha");
    tapOn(dialog, dialog.prevButton());
    EXPECT_EQ(dialog.currentPage(), 2) << "before the first comes the last";
    EXPECT_EQ(dialog.pageIndicator()->currentPage(), 2u);

    // The last two numbers are the horizontal and vertical speed. A negative horizontal speed
    // moves on, here from page 2 round to 0; the positive one below goes back from 0 to 2. Swipes
    // wrap like the arrows.
    EXPECT_TRUE(dialog.fling(200, 300, -3000.0f, 100.0f));
    EXPECT_EQ(dialog.currentPage(), 0) << "a swipe to the left shows the next card";
    EXPECT_TRUE(dialog.fling(200, 300, 3000.0f, -100.0f));
    EXPECT_EQ(dialog.currentPage(), 2) << "a swipe to the right the previous one";
    // The vertical part outweighs the horizontal 100, so the page must stay. The return value is
    // not checked, because the fling may well be used for scrolling.
    dialog.fling(200, 300, 100.0f, -3000.0f);
    EXPECT_EQ(dialog.currentPage(), 2) << "an upward fling scrolls and turns no page";

    PoiDetailsDlg& single = open({namedCard(u"Alone", {1, 2})});
    EXPECT_TRUE(single.prevButton()->isDisabled());
    EXPECT_TRUE(single.nextButton()->isDisabled());
    EXPECT_EQ(single.pageIndicator()->dots().size(), 1u);
    // Sent directly, since a tap might not get past a disabled button. Even when the command does
    // arrive, the single page stays where it is.
    click(single, single.nextButton());
    EXPECT_EQ(single.currentPage(), 0);
}

TEST_F(ObjectDetailsTest, TheBottomBarAndTheBackKeyCloseWithTheirAnswers) {
    const std::vector<ObjectCard> cards = {namedCard(u"Cafe", {1, 2})};
    PoiDetailsDlg& map = open(cards);
    tapOn(map, map.rightButton());
    EXPECT_TRUE(map.closed);
    EXPECT_EQ(map.answer, PoiDetailsDlg::kShowOnMap);
    EXPECT_EQ(map.result, PoiDetailsDlg::kToMapCode);

    PoiDetailsDlg& back = open(cards);
    tapOn(back, back.leftButton());
    EXPECT_TRUE(back.closed);
    EXPECT_EQ(back.answer, PoiDetailsDlg::kNothing);
    EXPECT_EQ(back.result, 0);

    PoiDetailsDlg& key = open(cards);
    // A value that is not kNothing, set beforehand, so the check below proves that the back key
    // writes its answer and does not merely leave the initial one.
    key.answer = 7;
    ui::testing::pressKey(key, kDetailsBackKey);
    EXPECT_TRUE(key.closed);
    EXPECT_EQ(key.answer, PoiDetailsDlg::kNothing);
    EXPECT_EQ(key.result, 0);
}

// --- Route buttons --------------------------------------------------------------------------------

TEST_F(ObjectDetailsTest, RouteButtonsHandTheirIdsPointsAndCardsToTheMap) {
    // The waypoint at 777,888, the card at 30,40 and the opening point at 500,600 are all
    // different, so the logged point tells which source the dialog took.
    DetailsWaypoint home({777, 888});
    const os::Point openedAt{500, 600};
    // The rules behind the expected lines: a point object uses its own position, a line or an area
    // the point where the dialog was opened, a waypoint card the waypoint's position. Setting the
    // start from the first page uses the opening point even for a point object. Lines and bare
    // points are sent without their card.
    const struct Case {
        const char* what;
        std::int32_t kind;
        std::uint16_t type;
        bool waypoint;
        std::int32_t page;  // of two cards: the card is on this page
        std::int32_t command;
        std::string sent;
    } cases[] = {
        {"go to a point object", 0, 0x2f01, false, 1, PoiDetailsDlg::kGo, "18 at 30,40 with card"},
        {"go to a line", 1, 0x0001, false, 1, PoiDetailsDlg::kGo, "18 at 500,600"},
        {"go to an area", 2, 0x0050, false, 1, PoiDetailsDlg::kGo, "18 at 500,600 with card"},
        {"finish at an area", 2, 0x0050, false, 1, PoiDetailsDlg::kSetFinish, "17 at 500,600 with card"},
        {"through a line", 1, 0x0001, false, 1, PoiDetailsDlg::kRouteThrough, "16 at 500,600"},
        {"start on the first page", 0, 0x2f01, false, 0, PoiDetailsDlg::kSetStart, "15 at 500,600 with card"},
        {"start on a later page", 0, 0x2f01, false, 1, PoiDetailsDlg::kSetStart, "15 at 30,40 with card"},
        {"go to a waypoint", 0, 0x2f01, true, 1, PoiDetailsDlg::kGo, "18 at 777,888 with card"},
        {"go to a bare point", 0, ObjectCard::kNoType, false, 1, PoiDetailsDlg::kGo, "18 at 30,40"},
        {"go on the first page", 0, 0x2f01, false, 0, PoiDetailsDlg::kGo, "18 at 30,40 with card"},
    };
    // Without a route the buttons for going through a point and for the finish do not exist, and
    // their cases would have nothing to click.
    services_.route = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectCard card = namedCard(u"Target", {30, 40}, c.kind, c.type);
        if (c.waypoint) card.routePoint = &home;
        // Both cards are equal, so between a case on page 0 and one on page 1 nothing but the page
        // can make the difference.
        std::vector<ObjectCard> cards = {card, card};
        PoiDetailsDlg& dialog = open(cards, c.page, openedAt);
        ASSERT_EQ(dialog.currentPage(), c.page);
        ui::ImageButton* button = c.command == PoiDetailsDlg::kGo             ? dialog.goButton()
                                  : c.command == PoiDetailsDlg::kSetStart     ? dialog.setStartButton()
                                  : c.command == PoiDetailsDlg::kRouteThrough ? dialog.routeThroughButton()
                                                                              : dialog.setFinishButton();
        // Drops whatever opening the dialog has logged, so the comparison covers the click alone.
        services_.log.clear();
        click(dialog, button);
        // The map must be centred on the very point the command used. routePosition can still be
        // asked here, because a closed dialog lives on until the next open() or TearDown.
        const os::Point used = dialog.routePosition(c.command);
        EXPECT_EQ(services_.log, (std::vector<std::string>{c.sent, "center " + pointText(used)}));
        EXPECT_TRUE(dialog.closed);
        EXPECT_EQ(dialog.answer, PoiDetailsDlg::kRouteCommand);
        EXPECT_EQ(dialog.result, PoiDetailsDlg::kToMapCode);
    }
}

TEST_F(ObjectDetailsTest, ACommandThatFailsLeavesTheDialogOpenButCentresTheMap) {
    // Centring does not depend on the outcome of the command, closing does. After a refusal the
    // user still has the dialog and can choose something else.
    services_.commandSucceeds = false;
    PoiDetailsDlg& dialog = open({namedCard(u"Cafe", {30, 40})});
    click(dialog, dialog.goButton());
    EXPECT_EQ(services_.log, (std::vector<std::string>{"18 at 30,40 with card", "center 30,40"}));
    EXPECT_FALSE(dialog.closed);
}

TEST_F(ObjectDetailsTest, RouteButtonsOfferedArrangedByOrientationAndStartDisabledWhileCalculating) {
    const std::vector<ObjectCard> cards = {namedCard(u"Cafe", {30, 40})};
    // Without a route: two buttons side by side with the single pictures,
    // whatever the orientation.
    for (const bool portrait : {true, false}) {
        SCOPED_TRACE(portrait ? "portrait" : "landscape");
        // Swapping the sides, 480 by 800 against 800 by 480, is all that sets the orientation.
        PoiDetailsDlg& dialog = open(cards, 0, {0, 0}, portrait ? 480 : 800, portrait ? 800 : 480);
        EXPECT_EQ(dialog.routeThroughButton(), nullptr);
        EXPECT_EQ(dialog.setFinishButton(), nullptr);
        // routeButtons() holds the arrangement as its one child, and the buttons sit inside that.
        ASSERT_EQ(dialog.routeButtons()->childCount(), 1u);
        EXPECT_NE(dynamic_cast<ui::HBox*>(dialog.routeButtons()->childAt(0)), nullptr);
        EXPECT_EQ(dialog.goButton()->image().named.id, graphics::img::kCmGoToSingle.named.id);
        EXPECT_EQ(dialog.setStartButton()->image().named.id, graphics::img::kCmBeginRouteSingle.named.id);
        EXPECT_FALSE(dialog.setStartButton()->isDisabled());
    }
    // A route being planned offers no route points either.
    services_.route = true;
    services_.planning = true;
    EXPECT_EQ(open(cards).routeThroughButton(), nullptr);
    services_.planning = false;

    // With a route that is not being planned all four buttons appear, and they use the ordinary
    // pictures instead of the single ones.
    PoiDetailsDlg& dialog = open(cards, 0, {0, 0}, 480, 800);
    ASSERT_NE(dialog.routeThroughButton(), nullptr);
    ASSERT_NE(dialog.setFinishButton(), nullptr);
    ASSERT_EQ(dialog.routeButtons()->childCount(), 1u);
    auto* grid = dynamic_cast<ui::GridLayout*>(dialog.routeButtons()->childAt(0));
    ASSERT_NE(grid, nullptr) << "a 2 x 2 grid in portrait";
    EXPECT_EQ(grid->widgetAt(0, 0), dialog.goButton());
    EXPECT_EQ(grid->widgetAt(1, 0), dialog.setStartButton());
    EXPECT_EQ(grid->widgetAt(0, 1), dialog.routeThroughButton());
    EXPECT_EQ(grid->widgetAt(1, 1), dialog.setFinishButton());
    EXPECT_EQ(dialog.goButton()->image().named.id, graphics::img::kCmGoTo.named.id);
    EXPECT_EQ(dialog.routeThroughButton()->image().named.id, graphics::img::kCmInsertToRoute.named.id);

    // Resizes the open dialog instead of opening another, so the arrangement has to be replaced in
    // place. A grid left beside the new row would make the child count 2. The row keeps the order
    // go, start, through, finish.
    dialog.setScreenSize(800, 480);
    ASSERT_EQ(dialog.routeButtons()->childCount(), 1u) << "the grid is deleted";
    auto* row = dynamic_cast<ui::HBox*>(dialog.routeButtons()->childAt(0));
    ASSERT_NE(row, nullptr) << "one row in landscape";
    ASSERT_EQ(row->entryCount(), 4u);
    EXPECT_EQ(row->entryAt(0), dialog.goButton());
    EXPECT_EQ(row->entryAt(1), dialog.setStartButton());
    EXPECT_EQ(row->entryAt(2), dialog.routeThroughButton());
    EXPECT_EQ(row->entryAt(3), dialog.setFinishButton());

    // Set before opening, since the buttons are checked as they come up in a new dialog. Only the
    // start is blocked while a route is calculated; going to the object stays possible.
    services_.calculating = true;
    PoiDetailsDlg& calculating = open(cards);
    EXPECT_TRUE(calculating.setStartButton()->isDisabled());
    EXPECT_FALSE(calculating.goButton()->isDisabled());
}

// --- Page content ------------------------------------------------------------------------------------

TEST(DetailsTexts, TheScoreAndCountParts) {
    // The text has two independent parts. The score appears when it is above 0 and at most 10, so
    // 10.0 is shown and 10.5 is not. A count of -1 leaves out the second part, while 0 still gives
    // "0 reviews", and 1 is written as the word "one". The space after "/10" belongs to the score
    // and stays when no count follows.
    const struct Case {
        float score;
        std::int32_t count;
        const char* text;
    } cases[] = {
        {0.0f, -1, ""},
        {10.0f, -1, "<b>10.0</b>/10 "},
        {10.5f, -1, ""},
        {-2.0f, -1, ""},
        {8.0f, 1, "<b>8.0</b>/10 based on <b>one</b> review"},
        {8.0f, 12, "<b>8.0</b>/10 based on <b>12</b> reviews"},
        {0.0f, 0, "based on <b>0</b> reviews"},
        {11.0f, 3, "based on <b>3</b> reviews"},
        {0.1f, 2, "<b>0.1</b>/10 based on <b>2</b> reviews"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.score) + " " + std::to_string(c.count));
        EXPECT_EQ(toUtf8(detailsScoreText(c.score, c.count)), c.text);
    }
}

TEST(DetailsTexts, DistanceFromTheSquaredMapDistanceOrTheCurrentPosition) {
    // The largest case fixes the scale: 2^30 map units are 20037508 metres, about 0.01866 metres a
    // unit. 10000 units give 186.6, rounded to 187, and 53600 units give 1000.2, rounded to 1000.
    // The squares need 64 bits: 2^30 squared is 2^60.
    const struct Case {
        std::int64_t squared;
        std::int64_t metres;
    } cases[] = {
        {0, 0},
        {-25, 0},  // negative counts as 0
        {1, 0},    // a map unit is under two centimetres
        {10000LL * 10000LL, 187},
        {53600LL * 53600LL + 100, 1000},  // the root is taken whole: 53600
        {1073741824LL * 1073741824LL, 20037508},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.squared);
        EXPECT_EQ(squaredMapDistanceMetres(c.squared), c.metres);
    }
    ObjectCard card = namedCard(u"Cafe", {0, 0});
    card.squaredDistance = 53600LL * 53600LL;
    EXPECT_EQ(detailsDistanceMetres(card, nullptr), 1000);
    // The card lies at 0,0 itself. Were this origin taken as a real position, the distance would
    // be 0; the expected 1000 shows that the card's squared distance is used instead.
    const os::Point origin{0, 0};
    EXPECT_EQ(detailsDistanceMetres(card, &origin), 1000) << "a position of 0, 0 is not known";
    const os::Point east{53600, 0};
    EXPECT_EQ(detailsDistanceMetres(card, &east), 1000) << "from the position on the map";
    // With the card's own value at 0, the 1000 metres can only come from the 53600 units between
    // the position and the card. Before this line both sources gave the same result.
    card.squaredDistance = 0;
    EXPECT_EQ(detailsDistanceMetres(card, &east), 1000) << "the card's own value is not used then";
}

TEST(DetailsTexts, PhoneNumbersSplitTrimmedAndReducedToDigits) {
    // Turns the parts into plain strings so that a failure prints them readably. Splitting happens
    // at commas; spaces at the ends go, spaces within a number stay, and empty parts, as after a
    // trailing comma, are dropped.
    const auto split = [](const char16_t* text) {
        std::vector<std::string> out;
        for (const os::String& n : splitPhoneNumbers(os::String(text))) out.push_back(toUtf8(n));
        return out;
    };
    EXPECT_EQ(split(u"030 1234"), (std::vector<std::string>{"030 1234"}));
    EXPECT_EQ(split(u" +49 30 1234 , 030-99,,"), (std::vector<std::string>{"+49 30 1234", "030-99"}));
    EXPECT_EQ(split(u""), std::vector<std::string>{});
    // Brackets, spaces and dashes are dropped and the leading plus is kept. This is the form
    // handed to dial(), while a choice of numbers shows them as written.
    EXPECT_EQ(toUtf8(normalizePhoneNumber(os::String(u"+49 (30) 12-34"))), "+49301234");
    EXPECT_EQ(toUtf8(normalizePhoneNumber(os::String(u"030+1"))), "0301") << "only a leading plus stays";
}

TEST_F(ObjectDetailsTest, WhatAPageShowsFromTheCardsProperties) {
    ObjectCard bare = namedCard(u"Cafe Lindner", {79934109, 313174680});
    bare.address = os::String(u"Hauptstrasse 5, Bergdorf");
    bare.squaredDistance = 53600LL * 53600LL;
    services_.categories = {os::String(u"Cafe"), os::String(), os::String(u"Bakery")};
    PoiDetailsDlg& dialog = open({bare});
    // Copied into plain strings once, so that the first rows can be checked by index. The size
    // assertion that follows keeps those accesses within the list.
    const std::vector<std::string> texts = [&] {
        std::vector<std::string> out;
        for (const os::String& t : dialog.pageTexts()) out.push_back(toUtf8(t));
        return out;
    }();
    ASSERT_GE(texts.size(), 5u) << pageTexts(dialog);
    EXPECT_EQ(texts[0], "Cafe Lindner");
    EXPECT_EQ(texts[1], "Cafe, Bakery") << "empty category names are left out";
    EXPECT_EQ(texts[2], "Hauptstrasse 5, Bergdorf");
    EXPECT_EQ(texts[3], "1.00 km") << "the distance from the card's squared distance";
    // Only the beginning is compared, because the rest depends on the position format in the
    // settings.
    EXPECT_EQ(texts[4].rfind("Coordinates: ", 0), 0u) << texts[4];
    EXPECT_EQ(dialog.scoreView(), nullptr);
    EXPECT_EQ(dialog.callButton(), nullptr);
    EXPECT_EQ(dialog.webButton(), nullptr);
    EXPECT_NE(dialog.copyButton(), nullptr);
    EXPECT_EQ(dialog.sendButton(), nullptr) << "no chat service";

    ObjectCard full = bare;
    full.address = full.name;  // an address equal to the name shows no row
    setProperty(full, u"PHONE_ID", u"030 1234, 030 5678");
    setProperty(full, u"EMAIL_ID", u"cafe@example.org");
    setProperty(full, u"WEBPAGE_ID", u"https://cafe.example.org");
    setProperty(full, u"DESCRIPTION_ID", u"Cakes since 1920");
    setProperty(full, u"STARS_RATING_ID", u"4");
    setProperty(full, u"REVIEW_RATING_ID", u"8.5");
    // A count of -1 says that the number of reviews is not known, but it still counts as given.
    // The score is then shown alone; a missing count would hide it, as the rating test shows.
    setProperty(full, u"REVIEW_VOICES_ID", u"-1");
    // The number alone is not enough for the call button: at the default level 2 it would be
    // missing despite PHONE_ID.
    services_.phoneLevel = 0;
    PoiDetailsDlg& rich = open({full});
    // The last text is read back from the dialog, so its wording is not checked here. What is
    // checked is the order of the others and that exactly one text follows the description.
    EXPECT_EQ(pageTexts(rich),
              "Cafe Lindner|Cafe, Bakery|8.5/10|Phone:  030 1234, 030 5678|Email:  cafe@example.org; \n"
              "Web:  https://cafe.example.org|Cakes since 1920|" +
                  toUtf8(rich.pageTexts().back()) + "|");
    ASSERT_NE(rich.scoreView(), nullptr);
    EXPECT_EQ(toUtf8(rich.scoreView()->markup().source), "<b>8.5</b>/10 ");
    EXPECT_NE(rich.callButton(), nullptr);
    EXPECT_NE(rich.webButton(), nullptr);
}

TEST_F(ObjectDetailsTest, TheHeadersIconByTheCardsSource) {
    // Source, kind and type decide together. The crossroad has the same kind and type as the point
    // of interest, so its source alone makes the difference. Type 19 gives the building picture as
    // an area but the map's icon as a point, and an address always gets the building.
    const struct Case {
        const char* what;
        std::int32_t source;
        std::int32_t kind;
        std::uint16_t type;
        const graphics::ImageSpec* picture;  // null: the map's type icon
    } cases[] = {
        {"a crossroad", kCardSearchItem8, 0, 0x2f01, &graphics::img::kFbaCrossroad},
        {"an address", kCardAddress, 0, 0x2f01, &graphics::img::kFbaBuilding},
        {"a building area", kCardMapObject, 2, 19, &graphics::img::kFbaBuilding},
        {"a building of kind 3", kCardMapObject, 3, 110, &graphics::img::kFbaBuilding},
        {"a park area", kCardMapObject, 2, 20, nullptr},
        {"a building type as a point", kCardMapObject, 0, 19, nullptr},
        {"a waypoint", kCardWaypoint, 0, 0x4005, nullptr},
        {"a point of interest", kCardMapObject, 0, 0x2f01, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectCard card = namedCard(u"Place", {10, 10}, c.kind, c.type);
        card.source = c.source;
        PoiDetailsDlg& dialog = open({card});
        ASSERT_NE(dialog.headerIcon(), nullptr);
        // The two sorts of icon are different widget classes, so the cast giving null is itself
        // the sign that the map's type icon was used.
        auto* picture = dynamic_cast<ui::ImageBox*>(dialog.headerIcon());
        if (c.picture) {
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->image().named.id, c.picture->named.id);
        } else {
            EXPECT_EQ(picture, nullptr);
            EXPECT_NE(dynamic_cast<ui::MapIconBox*>(dialog.headerIcon()), nullptr);
        }
    }
}

TEST_F(ObjectDetailsTest, RatingRowOnlyForValidStarsOrScore) {
    const struct Case {
        // Null leaves the property out altogether, which is not the same as an empty or invalid
        // text.
        const char16_t* stars;
        const char16_t* rating;
        const char16_t* voices;
        // True when a text view is expected. An out-of-range rating of 12 still lets the count
        // through, but the unreadable "abc" hides the count as well. 9.24 is shown with one
        // decimal, as 9.2.
        bool scoreView;
        const char* score;
    } cases[] = {
        {nullptr, nullptr, nullptr, false, ""},
        {u"6", nullptr, nullptr, false, ""},    // stars beyond 5
        {u"3", nullptr, nullptr, false, ""},    // stars only: the picture, no text
        {nullptr, u"7.5", nullptr, false, ""},  // a score needs its count
        {nullptr, u"0", u"-1", false, ""},      // nothing to say
        {nullptr, u"12", u"1", true, "based on <b>one</b> review"},
        {u"5", u"9.24", u"40", true, "<b>9.2</b>/10 based on <b>40</b> reviews"},
        {nullptr, u"abc", u"4", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        ObjectCard card = namedCard(u"Hotel", {10, 10});
        if (c.stars) setProperty(card, u"STARS_RATING_ID", c.stars);
        if (c.rating) setProperty(card, u"REVIEW_RATING_ID", c.rating);
        if (c.voices) setProperty(card, u"REVIEW_VOICES_ID", c.voices);
        PoiDetailsDlg& dialog = open({card});
        // An assertion and not an expectation, because the view is dereferenced below when the
        // case calls for one.
        ASSERT_EQ(dialog.scoreView() != nullptr, c.scoreView);
        if (c.scoreView) {
            EXPECT_EQ(toUtf8(dialog.scoreView()->markup().source), c.score);
        }
    }
}

TEST_F(ObjectDetailsTest, CoordinatesHiddenWhenBitZeroOfTheMapCodeIsSet) {
    const struct Case {
        // Decides whose code counts. With known set, the card's 0 is used although the map says 1,
        // so the coordinates show. Without it the card's 1 is ignored and the map's 0 shows them,
        // while the map's 5, binary 101, has bit 0 set and hides them.
        bool known;
        std::uint32_t cardCode;
        std::uint32_t mapCode;
        bool shown;
    } cases[] = {
        {true, 0, 1, true},                         // the card's own code wins
        {true, 3, 0, false},                        // bit 0 of the card's code
        {true, 2, 1, true},   {false, 1, 0, true},  // without a code of its own, the map's
        {false, 0, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cardCode) + "/" + std::to_string(c.mapCode));
        ObjectCard card = namedCard(u"Spot", {10, 10});
        card.mapCode = c.cardCode;
        if (c.known) card.flags |= ObjectCard::kMapCodeKnown;
        services_.mapCode = c.mapCode;
        PoiDetailsDlg& dialog = open({card});
        // The copy button and the coordinates text must come and go together, otherwise hidden
        // coordinates could still be copied.
        EXPECT_EQ(dialog.copyButton() != nullptr, c.shown);
        EXPECT_EQ(dialog.sendButton(), nullptr);
        EXPECT_EQ(pageTexts(dialog).find("Coordinates") != std::string::npos, c.shown) << pageTexts(dialog);
    }
}

TEST_F(ObjectDetailsTest, CopyPutsTheCardsOwnPositionOnTheClipboard) {
    DetailsWaypoint home({79934109, 313174680});
    // The card's 0,0 and the waypoint's position are far apart, so the copied text and the page
    // text show which of the two each one uses.
    ObjectCard card = namedCard(u"Spot", {0, 0});
    card.routePoint = &home;
    // The copied text is compared in full, so the position format has to be fixed here.
    settings::Settings::instance().OptionPositionFormat.set(0);
    PoiDetailsDlg& dialog = open({card});
    click(dialog, dialog.copyButton());
    ASSERT_EQ(services_.copied.size(), 1u);
    EXPECT_EQ(services_.copied[0], "0.00000 0.00000") << "the card's position, not its waypoint's";
    EXPECT_NE(pageTexts(dialog).find("52"), std::string::npos)
        << "the page shows the waypoint's: " << pageTexts(dialog);
    EXPECT_NE(pageTexts(dialog).find("|Front door|"), std::string::npos) << "and the waypoint's description";
}

// --- Actions -----------------------------------------------------------------------------------------

TEST_F(ObjectDetailsTest, PhoneButtonByTheSupportLevelAndAChoiceOfNumbers) {
    ObjectCard card = namedCard(u"Taxi", {10, 10});
    setProperty(card, u"PHONE_ID", u" +49 30 1234 , 030-5678");
    services_.phoneLevel = 2;
    EXPECT_EQ(open({card}).callButton(), nullptr) << "no phone on the device";

    // At this level the button is there but a click neither offers the numbers nor dials, although
    // the card has two.
    services_.phoneLevel = 1;
    PoiDetailsDlg& reduced = open({card});
    ASSERT_NE(reduced.callButton(), nullptr);
    EXPECT_EQ(reduced.callButton()->image().named.id, graphics::img::kDsPhoneD.named.id);
    click(reduced, reduced.callButton());
    EXPECT_TRUE(services_.dialled.empty());
    EXPECT_TRUE(services_.offered.empty());

    services_.phoneLevel = 0;
    services_.choice = -1;
    PoiDetailsDlg& full = open({card});
    EXPECT_EQ(full.callButton()->image().named.id, graphics::img::kDsPhone.named.id);
    click(full, full.callButton());
    EXPECT_EQ(services_.offered, (std::vector<std::string>{"+49 30 1234", "030-5678"}));
    EXPECT_TRUE(services_.dialled.empty()) << "a cancelled choice dials nothing";
    // Index 1 picks "030-5678", which is reduced to digits only when it is dialled. The same
    // dialog is used again, so a cancelled choice must leave it working.
    services_.choice = 1;
    click(full, full.callButton());
    EXPECT_EQ(services_.dialled, (std::vector<std::string>{"0305678"}));

    ObjectCard one = card;
    setProperty(one, u"PHONE_ID", u"+49 (30) 99");
    // The double clears this list only when it is asked. Without the clearing, the numbers of the
    // earlier choice would look like a new offer.
    services_.offered.clear();
    PoiDetailsDlg& single = open({one});
    click(single, single.callButton());
    EXPECT_TRUE(services_.offered.empty()) << "one number needs no choice";
    EXPECT_EQ(services_.dialled.back(), "+493099");
}

TEST_F(ObjectDetailsTest, WebAndBookingPagesOpenOnlyWithWebMailOrPhoneSchemes) {
    const struct Case {
        const char16_t* address;
        std::vector<std::string> opened;
    } cases[] = {
        {u"https://cafe.example.org/menu", {"https://cafe.example.org/menu"}},
        {u"http://cafe.example.org", {"http://cafe.example.org"}},
        {u"cafe.example.org", {"http://cafe.example.org"}},
        {u"mailto:cafe@example.org", {"mailto:cafe@example.org"}},
        {u"tel:+49301234", {"tel:+49301234"}},
        {u"file:///etc/passwd", {}},
        {u"javascript:alert(1)", {}},
        {u"file:/etc/passwd", {}},
        {u"cafe.example.org:8080/menu", {"http://cafe.example.org:8080/menu"}},  // a port, not a scheme
        {u"HTTPS://cafe.example.org", {"HTTPS://cafe.example.org"}},
        {u"ftp://files.example.org", {}},
        {u"smb://server/share", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(os::String(c.address)));
        ObjectCard card = namedCard(u"Cafe", {10, 10});
        setProperty(card, u"WEBPAGE_ID", c.address);
        // The booking button needs an online identifier besides its address. The services double
        // has no details for 42, so the card stays as built here.
        setProperty(card, u"OBJECT_ID", u"42");
        setProperty(card, u"BOOKING_URL_ID", c.address);
        services_.opener.opened.clear();
        PoiDetailsDlg& dialog = open({card});
        // The web button exists for refused addresses too; the refusal comes with the click.
        // click() fails the test if the button is missing.
        click(dialog, dialog.webButton());
        EXPECT_EQ(services_.opener.opened, c.opened);
        // Emptied between the two clicks, so that the booking button has to show its own result
        // and cannot pass on what the web button opened.
        services_.opener.opened.clear();
        ASSERT_NE(dialog.bookingButton(), nullptr);
        click(dialog, dialog.bookingButton());
        EXPECT_EQ(services_.opener.opened, c.opened);
    }
    ObjectCard noBooking = namedCard(u"Cafe", {10, 10});
    setProperty(noBooking, u"BOOKING_URL_ID", u"https://book.example.org");
    EXPECT_EQ(open({noBooking}).bookingButton(), nullptr) << "only an online object offers booking";
}

// --- Opening ---------------------------------------------------------------------------------------

TEST_F(ObjectDetailsTest, TheFirstOpeningAsksOnceAboutOnlineData) {
    // The question is asked when the first-opening flag is set and online data is off. Answer 1
    // switches online data on, 0 leaves it off. The flag is cleared in every case, even when
    // nothing was asked.
    const struct Case {
        bool online;
        std::int32_t answer;
        std::int32_t asked;
        bool onlineAfter;
    } cases[] = {
        {false, 1, 1, true}, {false, 0, 1, false}, {true, 0, 0, true},  // already on: nothing to ask
    };
    const std::vector<ObjectCard> cards = {namedCard(u"Cafe", {1, 2})};
    settings::Settings& s = settings::Settings::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.online) + " " + std::to_string(c.answer));
        s.FirstPropertiesOpening.set(true);
        s.ShowOnlinePOI.set(c.online);
        gDetailsQuestions = 0;
        gDetailsAnswer = c.answer;
        open(cards);
        EXPECT_EQ(gDetailsQuestions, c.asked);
        EXPECT_EQ(s.ShowOnlinePOI.get(), c.onlineAfter);
        EXPECT_FALSE(s.FirstPropertiesOpening.get());
        // Online data is switched off again so that nothing but the cleared flag can hold the
        // question back. Left on, it would suppress the question by itself and the check would
        // prove nothing.
        s.ShowOnlinePOI.set(false);
        open(cards);
        open(cards);
        EXPECT_EQ(gDetailsQuestions, c.asked) << "never asked again";
    }
}

TEST_F(ObjectDetailsTest, TheOnlineDescriptionWhileTheLoaderRunsAndWhenItEnds) {
    DetailsWaypoint home({5, 5});
    // Five pages: a point object, a line, a point object, a waypoint card and a bare point. Only
    // pages 0 and 2 qualify for a request, which puts a page without one between them.
    std::vector<ObjectCard> cards = {namedCard(u"Cafe", {10, 20}), namedCard(u"Road", {30, 40}, 1),
                                     namedCard(u"Hotel", {50, 60})};
    cards.push_back(namedCard(u"Home", {70, 80}));
    cards.back().routePoint = &home;
    cards.push_back(namedCard(u"Point", {90, 100}));
    cards.back().source = kCardBarePoint;

    // Online data off: no loader, no loading text.
    services_.onlineService = true;
    // The requests are prepared even with online data off; only the loader and its loading text
    // depend on the setting.
    PoiDetailsDlg& off = open(cards);
    EXPECT_EQ(services_.loadersStarted, 0);
    EXPECT_EQ(off.infoView(), nullptr);
    ASSERT_EQ(off.requests().size(), 2u) << "point objects only, no waypoint, no bare point";
    EXPECT_EQ(off.requestedPages(), (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(toUtf8(off.requests()[1].name), "Hotel");
    EXPECT_EQ(off.requests()[1].x, 50);

    // Takes effect with the next dialog opened and stays on for the rest of this test.
    settings::Settings::instance().ShowOnlinePOI.set(true);
    PoiDetailsDlg& dialog = open(cards);
    EXPECT_EQ(services_.loadersStarted, 1);
    EXPECT_EQ(services_.requested.size(), 2u);
    ASSERT_NE(dialog.infoView(), nullptr);
    EXPECT_EQ(toUtf8(dialog.infoView()->plainText()), "Info is loading...");
    EXPECT_FALSE(dialog.infoView()->hasMarkup());
    dialog.nextPage();
    EXPECT_EQ(dialog.infoView(), nullptr) << "the line was not asked about";

    // The text that comes with this status must be dropped and the loader must still count as
    // running, because the real result is delivered by the next call.
    dialog.onLoaderDone(DetailsLoader::kStopped, {os::String(u"late")});
    EXPECT_TRUE(dialog.loaderRunning()) << "a stopped loader does not report";
    // The texts come in the order of the requests, not of the pages: the first belongs to page 0
    // and the second to page 2. The dialog is on page 1 now, so both have to be kept until their
    // pages are shown.
    dialog.onLoaderDone(DetailsLoader::kDone, {os::String(u"<b>Fresh</b> cakes"), os::String(u"Rooms")});
    EXPECT_FALSE(dialog.loaderRunning());
    dialog.nextPage();
    ASSERT_NE(dialog.infoView(), nullptr);
    ASSERT_TRUE(dialog.infoView()->hasMarkup());
    EXPECT_EQ(toUtf8(dialog.infoView()->markup().links.text), "Rooms");
    dialog.previousPage();
    dialog.previousPage();
    ASSERT_NE(dialog.infoView(), nullptr);
    EXPECT_EQ(toUtf8(dialog.infoView()->markup().links.text), "Fresh cakes");

    // A loader that failed: nothing to show, and no loading text.
    PoiDetailsDlg& failed = open(cards);
    // A status other than kDone and kStopped ends the loader without a result, and the text passed
    // along is not used. The info view stays in place but empty.
    failed.onLoaderDone(1, {os::String(u"ignored")});
    ASSERT_NE(failed.infoView(), nullptr);
    EXPECT_FALSE(failed.infoView()->hasMarkup());
    EXPECT_EQ(toUtf8(failed.infoView()->plainText()), "");

    // Without an online service nothing is awaited.
    services_.onlineService = false;
    PoiDetailsDlg& none = open(cards);
    ASSERT_NE(none.infoView(), nullptr);
    EXPECT_EQ(toUtf8(none.infoView()->plainText()), "");

    // Closing a dialog with its loader running lets the loader go.
    services_.onlineService = true;
    // Cleared so that only the closing below can set it. The dialog replaced by the next open()
    // had no loader, so it does not touch the flag.
    services_.loaderDetached = false;
    open(cards);
    dialog_.reset();
    EXPECT_TRUE(services_.loaderDetached);
}

TEST_F(ObjectDetailsTest, AnOnlineObjectShowsItsOwnDescription) {
    ObjectCard card = namedCard(u"Hotel", {10, 10});
    // The identifier and the online description together make the text part of the card. It is
    // shown as markup at once, in place of the loading text a plain card would get with online
    // data and the service both on.
    setProperty(card, u"OBJECT_ID", u"77");
    setProperty(card, u"ONLINE_DESCRIPTION_ID", u"Rooms with a <b>view</b>");
    settings::Settings::instance().ShowOnlinePOI.set(true);
    services_.onlineService = true;
    PoiDetailsDlg& dialog = open({card});
    ASSERT_NE(dialog.infoView(), nullptr);
    ASSERT_TRUE(dialog.infoView()->hasMarkup());
    EXPECT_EQ(toUtf8(dialog.infoView()->markup().links.text), "Rooms with a view");
    dialog.onLoaderDone(DetailsLoader::kDone, {os::String(u"other")});
    EXPECT_EQ(toUtf8(dialog.infoView()->markup().links.text), "Rooms with a view")
        << "its own description is not replaced";
}

TEST_F(ObjectDetailsTest, AnOnlineObjectIsRefreshedFromTheServiceWhenItsPageIsShown) {
    ObjectCard plain = namedCard(u"Cafe", {10, 10});
    ObjectCard hotel = namedCard(u"Hotel", {20, 20});
    setProperty(hotel, u"OBJECT_ID", u"77");
    // The copy differs from the hotel by its ratings alone, so a score on the page can only have
    // come from the service.
    ObjectCard fresh = hotel;
    setProperty(fresh, u"STARS_RATING_ID", u"5");
    setProperty(fresh, u"REVIEW_RATING_ID", u"9");
    setProperty(fresh, u"REVIEW_VOICES_ID", u"1");
    PoiDetailsDlg& unknown = open({plain, hotel});
    EXPECT_TRUE(services_.askedOnline.empty()) << "a card without an online identifier asks nothing";
    // The request is made when the page comes up, not when the dialog opens: nothing was asked
    // while the plain card was shown. The text "77" is handed over as a number.
    unknown.nextPage();
    EXPECT_EQ(services_.askedOnline, (std::vector<std::uint32_t>{77}));
    EXPECT_EQ(unknown.scoreView(), nullptr) << "the service had nothing: the card stays as it was";

    services_.askedOnline.clear();
    // From now on the service answers with a copy of this card. The dialog opened next starts on
    // the hotel, so the request is made during opening, and exactly once.
    services_.onlineCard = &fresh;
    PoiDetailsDlg& dialog = open({hotel});
    EXPECT_EQ(services_.askedOnline, (std::vector<std::uint32_t>{77}));
    ASSERT_NE(dialog.scoreView(), nullptr) << "the service's details are merged into the card";
    EXPECT_EQ(toUtf8(dialog.scoreView()->markup().source), "<b>9.0</b>/10 based on <b>one</b> review");
}

// --- Modal runs ------------------------------------------------------------------------------------

TEST_F(ObjectDetailsTest, RunAnswersByTheButtonTappedAndTellsTheCardShown) {
    // Nothing hands this object to PoiDetailsDlg::run; its existence is enough for the run to
    // reach runModal above. It has to be created before the first run, and the count at the end
    // confirms that it was used.
    DetailsApplication application;
    // The middle card has no name and no waypoint, so it gets no page. One step forward leads from
    // card 0 to card 2, which tells a reported card index from a page number: the run must report
    // 2, not 1.
    std::vector<ObjectCard> cards = {namedCard(u"Alpha", {10, 20}), ObjectCard(),
                                     namedCard(u"Gamma", {30, 40})};
    const struct Case {
        const char* what;
        std::function<void(PoiDetailsDlg&)> script;
        std::int32_t answer;
        std::int32_t shown;
        // Each run begins by setting the map centre as a pending point with an empty name, before
        // the script acts. That is why the entry stands ahead of the route command in the last
        // case.
        std::vector<std::string> log;
    } cases[] = {
        {"Map",
         [](PoiDetailsDlg& d) { tapOn(d, d.rightButton()); },
         PoiDetailsDlg::kShowOnMap,
         0,
         {"pending 1000,2000 ''"}},
        {"Back after paging",
         [](PoiDetailsDlg& d) {
             tapOn(d, d.nextButton());
             tapOn(d, d.leftButton());
         },
         PoiDetailsDlg::kNothing,
         2,
         {"pending 1000,2000 ''"}},
        {"the back key",
         [](PoiDetailsDlg& d) { ui::testing::pressKey(d, kDetailsBackKey); },
         PoiDetailsDlg::kNothing,
         0,
         {"pending 1000,2000 ''"}},
        {"Go!",
         [](PoiDetailsDlg& d) {
             // Leads to the third card at 30,40. It is a point object, so its own position is sent
             // and not the opening point 500,600.
             tapOn(d, d.nextButton());
             tapOn(d, d.goButton());
         },
         PoiDetailsDlg::kRouteCommand,
         2,
         {"pending 1000,2000 ''", "18 at 30,40 with card", "center 30,40"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services_.log.clear();
        bool closed = false;
        // The state is copied inside the script, while the dialog is sure to exist; run() returns
        // no more than the answer and the card shown.
        application.script = [&](PoiDetailsDlg& dialog) {
            c.script(dialog);
            closed = dialog.closed;
        };
        // No card has this index, so a run that forgets to report the card shown is noticed.
        std::int32_t shown = -1;
        EXPECT_EQ(PoiDetailsDlg::run(cards, {500, 600}, 0, &shown, services_), c.answer);
        EXPECT_TRUE(closed);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(services_.log, c.log);
    }
    // One run for each of the four cases: the dialog neither skipped the loop nor entered it a
    // second time.
    EXPECT_EQ(application.runs, 4);
}

}  // namespace
}  // namespace screens
