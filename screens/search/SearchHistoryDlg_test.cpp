// The history screens over real history files: the rows each list shows,
// the edit mode and its deletions, the menu key with its "Select action"
// menu, clearing, and choosing a row in both ways of opening, run modally on
// the window stack with scripted keys; the base's keys reaching the
// history's own operations, and a row's details action over the cards
// around the entry.  The history and favourites screens
// are drawn as search_history.png and search_favourites_edit.png in the look
// folder.
#include "screens/search/SearchHistoryDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/system/Geo.h"
#include "base/testing/Printers.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "screens/dialogs/objects/ObjectDetailsDlg.h"
#include "screens/testing/FakeCardServices.h"
#include "screens/testing/SearchAreaFakes.h"
#include "search/history/SearchHistory.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/lists/ListView.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/MenuGrid.h"

namespace screens {
namespace {

using os::testing::toUtf8;
using testing::historyItem;

// The skin, the fake window and display and the painted pages share one size, so a rectangle read
// from a dialog can be used on a page as it stands.
constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;
// Opaque green laid down before each paint. The tests count the pixels of a rectangle that differ
// from it, so a count above zero shows that something was drawn there.
constexpr graphics::Color kBlank = 0xFF00FF00u;

// Messages the tests post to act inside the modal runs.
constexpr std::int32_t kKey = 1;       // parameter: the key code, pressed and released
constexpr std::int32_t kSelect = 2;    // parameter: the row selected
// Works with whatever window is on top: a menu, the history screen or something else.
constexpr std::int32_t kProbe = 3;     // notes what is on top
constexpr std::int32_t kMenuPick = 4;  // parameter: the command of the menu on top
constexpr std::int32_t kMenuBack = 5;
constexpr std::int32_t kDrawMenu = 6;      // the menu on top, as search_history_actions.png
constexpr std::int32_t kCloseDetails = 7;  // notes the details dialog's page and closes it

// Kept outside the fixture because the question hook takes a plain function pointer, which cannot
// carry the fixture along. SetUp empties the list for each test.
std::vector<std::string> gQuestions;
// 1 answers yes and 0 answers no. SetUp puts it back to 1, so a test that sets nothing has its
// questions confirmed.
std::int32_t gAnswer = 0;
// Answers at once in place of a message box, so confirmDelete and confirmClear can be called
// without a modal run. The text is noted before the answer is given, so refused questions are in
// the list too.
std::int32_t answerQuestion(const ui::UnseenQuestion& question) {
    gQuestions.push_back(toUtf8(question.text));
    return gAnswer;
}

// Modal runs block the test body, so a test posts its messages first and opens the screen
// afterwards. The run then delivers them in order to onCommand, which acts on the window that is
// on top at that moment. A script has to end with something that closes the run, such as the
// reject key or a choice; otherwise the call does not return.
class SearchHistoryDlgTest : public skin::testing::DefaultSkinLook {
protected:
    SearchHistoryDlgTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {
        app_.host().start();
        // The handler is in place before a test body can post its first message.
        app_.onCommand = [this](std::int32_t id, std::intptr_t parameter) { onCommand(id, parameter); };
    }
    void SetUp() override {
        DefaultSkinLook::SetUp();
        // Done before and after each test, so that one test's state does not reach the next. The
        // first menu key run relies on this: it expects an empty history without storing one.
        app::testing::freshSettings();
        app::testing::bringUp(window_, app_.host().pump(), kWidth, kHeight);
        gQuestions.clear();
        gAnswer = 1;
        ui::setUnseenQuestions(&answerQuestion);
        // With the centre at the origin, an item's distance is given by its own coordinates alone.
        hooks.viewCenter = [] { return os::Point{0, 0}; };
        // Writes each call down as one string, for example "Place B0 type 12033/0", so a test
        // compares item, type and sub-type at once. The lambda keeps a pointer to the fixture,
        // which outlives the dialogs made in the test bodies.
        hooks.show = [this](const search::HistoryItem& item, std::int32_t typeCode, std::int32_t subType) {
            shown.push_back(toUtf8(item.name.text()) + " type " + std::to_string(typeCode) + "/" +
                            std::to_string(subType));
        };
    }
    void TearDown() override {
        // The hook is global, so it is taken out before the next test can ask a question through
        // it.
        ui::setUnseenQuestions(nullptr);
        app::testing::freshSettings();
        DefaultSkinLook::TearDown();
    }

    // The places, newest first, in the history or the favourites file.
    static void store(bool favourites, std::vector<std::unique_ptr<search::HistoryItem>> items) {
        search::HistoryList list;
        for (auto& item : items) list.push_back(std::move(item));
        // Both lists are saved in one call and the other one is handed over empty: storing
        // favourites empties the history, and the reverse. A test that needs both has to call save
        // itself. Only one of the two arguments moves from the list, whichever flag is given, so
        // the order in which they are evaluated does not matter.
        search::SearchHistory::save(favourites ? search::HistoryList() : std::move(list),
                                    favourites ? std::move(list) : search::HistoryList());
    }
    // Rows are told apart by name and by x, which is the row number times 1000: row 0 is "Place
    // A0" at 0, row 2 is "Place C0" at 2000 and row 26 is "Place A1" at 26000. The names repeat
    // from row 260, which is "Place A0" again, but x stays different.
    static std::vector<std::unique_ptr<search::HistoryItem>> places(std::size_t count) {
        std::vector<std::unique_ptr<search::HistoryItem>> items;
        for (std::size_t i = 0; i < count; ++i) {
            const std::u16string name = u"Place " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                        std::u16string(1, static_cast<char16_t>(u'0' + i / 26 % 10));
            items.push_back(historyItem(1, name.c_str(), u"Town", static_cast<std::int32_t>(i) * 1000, 0));
        }
        return items;
    }
    // Loads the file afresh and does not ask the screen's model, so it shows whether a change was
    // really written.
    static std::size_t fileRows(bool favourites) {
        search::HistoryList history, favs;
        search::SearchHistory::load(&history, &favs);
        return favourites ? favs.size() : history.size();
    }
    // The names as the model holds them, the counterpart of fileRows. The loop stays below
    // count(), so item() gives no null here.
    std::vector<std::string> rowNames(SearchHistoryDlg& dlg) {
        std::vector<std::string> names;
        for (std::int32_t row = 0; row < dlg.model().count(); ++row)
            names.push_back(toUtf8(dlg.model().item(row)->name.text()));
        return names;
    }

    // The probe comes first because it accepts any window; each later branch insists on the window
    // its message is meant for. A failed ASSERT leaves only this handler, not the test body, so
    // the modal run goes on with the next message.
    void onCommand(std::int32_t id, std::intptr_t parameter) {
        app::Window* top = app_.topWindow();
        if (id == kProbe) {
            if (auto* menu = dynamic_cast<ui::MenuDlg*>(top)) {
                std::string entry = "menu " + toUtf8(menu->caption());
                auto* grid = menu->menu();
                // Builds one string for the whole menu, such as "menu Select action [Clear list
                // disabled]", so that caption, entries and grey state are compared together.
                for (std::uint32_t i = 0; i < grid->itemCount(); ++i)
                    entry += std::string(" [") + toUtf8(grid->item(i).caption) +
                             (grid->item(i).disabled ? " disabled" : "") + "]";
                probes.push_back(entry);
            } else if (auto* screen = dynamic_cast<SearchHistoryDlg*>(top)) {
                probes.push_back("screen " + toUtf8(screen->caption()));
            } else {
                probes.push_back("other");
            }
            return;
        }
        if (id == kDrawMenu) {
            auto* menu = dynamic_cast<ui::MenuDlg*>(top);
            ASSERT_NE(menu, nullptr);
            // The page belongs to the fixture because the menu is gone by the time the test body
            // looks at the picture.
            menuPage = std::make_unique<graphics::Painter>(graphics::Argb32, kWidth, kHeight);
            menuPage->fillRect(graphics::Rect(0, 0, kWidth, kHeight), kBlank);
            menu->paint(*menuPage);
            graphics::testing::saveForLooking(*menuPage, "search_history_actions");
            const ui::MenuGrid* grid = menu->menu();
            // A single button is expected for the single entry; the check also guards the index 0
            // below.
            ASSERT_EQ(grid->pageButtons().count(), 1u);
            // Copied while the menu still exists; the test uses it afterwards to find the entry on
            // the saved page.
            menuEntry = grid->pageButtons()[0]->bounds();
            return;
        }
        if (id == kMenuPick || id == kMenuBack) {
            auto* menu = dynamic_cast<ui::MenuDlg*>(top);
            ASSERT_NE(menu, nullptr);
            // A pick sends the entry's own command number, while going back sends the number the
            // grid reserves for it. Either way the command takes the path of a real choice in the
            // menu.
            menu->dispatchCommand(id == kMenuPick ? static_cast<std::uint16_t>(parameter)
                                                  : menu->menu()->backCommand());
            return;
        }
        if (id == kCloseDetails) {
            auto* details = dynamic_cast<PoiDetailsDlg*>(top);
            ASSERT_NE(details, nullptr) << "the details dialog is on top";
            // Page and name are copied out before the dialog closes, since the test can read them
            // only after the run has returned.
            detailsPages.push_back(details->currentCardIndex());
            detailsNames.push_back(toUtf8(details->currentCard().name));
            // Ends the modal run, so the call that opened the dialog returns.
            details->closed = true;
            return;
        }
        auto* screen = dynamic_cast<SearchHistoryDlg*>(top);
        ASSERT_NE(screen, nullptr) << "the history screen is on top";
        if (id == kSelect) {
            screen->model().setSelectedRow(static_cast<std::int32_t>(parameter));
        } else if (id == kKey) {
            // The key code sits in the high byte with 1 in the low byte: menu key 18 becomes 18 *
            // 256 + 1 = 4609. Codes up to 255 fit into the 16 bits.
            const auto key = static_cast<std::uint16_t>(parameter << 8 | 1);
            screen->keyDown(key);
            // The press has to come first, because a release without its press is not handled.
            // When the release opens the action menu, this call stays inside the menu's run, and
            // the messages posted next re-enter onCommand from there.
            screen->keyUp(key);
        }
    }

    // The caller supplies the page so that it can count pixels on it afterwards. The size is set
    // before the dialog is shown, and the page is blanked before painting so that untouched pixels
    // can be recognised.
    void draw(SearchHistoryDlg& dlg, const char* name, graphics::Painter& page) {
        dlg.setScreenSize(kWidth, kHeight);
        dlg.show();
        page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), kBlank);
        dlg.paint(page);
        graphics::testing::saveForLooking(page, name);
    }

    // These members are built in the order of declaration and each refers to the one before: the
    // display takes the window, and the platform window takes the display. Keep this order.
    app::testing::FakeNativeWindow window_{kWidth, kHeight};
    app::testing::FakeDisplay display_{window_, {kWidth, kHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    app::testing::TestApplication app_;

    // Dialogs take the hooks by value, so a member changed here has an effect only on dialogs made
    // afterwards.
    HistoryScreenHooks hooks;
    std::vector<std::string> shown;
    std::vector<std::string> probes;
    std::unique_ptr<graphics::Painter> menuPage;
    graphics::Rect menuEntry;
    std::vector<std::int32_t> detailsPages;
    std::vector<std::string> detailsNames;
};

// --- The rows ---------------------------------------------------------------------------

TEST_F(SearchHistoryDlgTest, TheFavouritesShowAHundredRowsOfThreeHundred) {
    store(true, places(300));
    SearchHistoryDlg favourites(true, false, hooks);
    EXPECT_EQ(toUtf8(favourites.caption()), "Favorites");
    // The valid rows are therefore 0 to 99, and row 100 is the first for which item() gives null.
    EXPECT_EQ(favourites.model().count(), 100);
    EXPECT_NE(favourites.model().item(99), nullptr);
    EXPECT_EQ(favourites.model().item(100), nullptr) << "rows past the hundredth are not offered";

    // The history keeps no such cap on what the file holds.
    store(false, places(40));
    SearchHistoryDlg history(false, false, hooks);
    EXPECT_EQ(toUtf8(history.caption()), "History");
    EXPECT_EQ(history.model().count(), 40);
}

TEST_F(SearchHistoryDlgTest, RowsTellTheirDistanceFromTheViewCentreAndIconsByKind) {
    std::vector<std::unique_ptr<search::HistoryItem>> items;
    // 0.01 degree of longitude on the equator is about 1.1 km.
    items.push_back(historyItem(1, u"Café", u"Hauptstraße 3", os::geo::degreesToUnits(0.01), 0));
    // This item and the crossing lie exactly on the view centre, which gives the "0 m" below.
    items.push_back(historyItem(search::kHistoryKindHouse, u"12", u"Hauptstraße, Berlin", 0, 0));
    items.push_back(historyItem(search::kHistoryKindCrossing, u"Ring / Allee", u"Berlin", 0, 0));
    store(false, std::move(items));
    SearchHistoryDlg dlg(false, false, hooks);
    // A degree along the equator is about 111 km, so 0.01 degree comes to about 1.11 km.
    EXPECT_EQ(toUtf8(dlg.model().distanceText(0)), "1.11 km");
    EXPECT_EQ(toUtf8(dlg.model().distanceText(1)), "0 m");
    // The addresses are compared, not the contents: kindImage has to return the named skin image
    // itself.
    EXPECT_EQ(HistoryRowRenderer::kindImage(search::kHistoryKindHouse), &graphics::img::kFbaBuilding);
    EXPECT_EQ(HistoryRowRenderer::kindImage(search::kHistoryKindCrossing), &graphics::img::kFbaCrossroad);
    for (std::int32_t kind : {1, 2, 3, 4, 5, 9, 10}) {
        EXPECT_EQ(HistoryRowRenderer::kindImage(kind), nullptr) << kind;
    }

    graphics::Painter page(graphics::Argb32, kWidth, kHeight);
    draw(dlg, "search_history", page);
    // An empty rectangle holds no pixels, so a list without height is reported here as a layout
    // failure and not as a drawing failure.
    ASSERT_GT(dlg.list()->height(), 0);
    EXPECT_GT(pixelsOtherThan(page, dlg.list()->bounds(), kBlank), 0);
}

// --- Edit mode ----------------------------------------------------------------------------

TEST_F(SearchHistoryDlgTest, DeletingTheLastRowInEditModeLeavesItAndDisablesEdit) {
    // Two rows let the test see both outcomes of a deletion: one that leaves a row and one that
    // empties the list.
    store(true, places(2));
    SearchHistoryDlg dlg(true, false, hooks);
    EXPECT_FALSE(dlg.editMode());
    EXPECT_FALSE(dlg.rightButton()->isDisabled());
    EXPECT_EQ(toUtf8(dlg.rightButton()->caption()), "Edit");

    dlg.setEditMode(true);
    EXPECT_TRUE(dlg.editMode());
    EXPECT_EQ(dlg.renderer().rowLayout(), HistoryRowRenderer::kLayoutEdit);
    EXPECT_EQ(toUtf8(dlg.rightButton()->caption()), "Done");
    graphics::Painter page(graphics::Argb32, kWidth, kHeight);
    // Set before drawing so that the picture shows the row in its highlighted state, and before
    // the row's action is run.
    dlg.renderer().setHighlightedRow(1);
    draw(dlg, "search_favourites_edit", page);

    // The delete control of the highlighted row: the file loses the row.
    dlg.renderer().runAction(1);
    EXPECT_EQ(fileRows(true), 1u);
    // The file and the model are checked separately: the file lost "Place B0", and the screen read
    // the shorter list back.
    EXPECT_EQ(rowNames(dlg), std::vector<std::string>{"Place A0"});
    EXPECT_TRUE(dlg.editMode()) << "a row is left";

    // Row 1 no longer exists after the first deletion, so the highlight is put on the row that is
    // left.
    dlg.renderer().setHighlightedRow(0);
    dlg.renderer().runAction(0);
    EXPECT_EQ(fileRows(true), 0u);
    EXPECT_EQ(dlg.model().count(), 0);
    // Emptying the list ends edit mode without a press of "Done"; the layout goes back to normal
    // and the button is disabled with it.
    EXPECT_FALSE(dlg.editMode());
    EXPECT_EQ(dlg.renderer().rowLayout(), HistoryRowRenderer::kLayoutNormal);
    EXPECT_TRUE(dlg.rightButton()->isDisabled());
    EXPECT_TRUE(gQuestions.empty()) << "the delete control asks nothing";
}

TEST_F(SearchHistoryDlgTest, TheRightButtonTogglesEditModeAndBackCloses) {
    store(false, places(3));
    SearchHistoryDlg dlg(false, false, hooks);
    ui::Command click(ui::ClickableImage::kClickCommand, dlg.rightButton());
    // The same click switches edit mode on and then off, because the screen goes by its current
    // mode. The call is made directly, with no modal run, so the state can be read straight after
    // it.
    dlg.onWidgetCommand(dlg.rightButton(), click);
    EXPECT_TRUE(dlg.editMode());
    dlg.onWidgetCommand(dlg.rightButton(), click);
    EXPECT_FALSE(dlg.editMode());
    EXPECT_FALSE(dlg.closed);
    ui::Command back(ui::ClickableImage::kClickCommand, dlg.leftButton());
    dlg.onWidgetCommand(dlg.leftButton(), back);
    EXPECT_TRUE(dlg.closed);
    // A chosen row also closes with result 0, so the result alone does not tell the two apart; the
    // exit action does.
    EXPECT_EQ(dlg.result, 0);
    EXPECT_EQ(dlg.exitAction(), SearchHistoryDlg::kExitNone);
}

// --- Deleting and clearing with a question ---------------------------------------------

TEST_F(SearchHistoryDlgTest, DeleteAndClearAskFirstAndOnlyYesTouchesTheFile) {
    store(false, places(3));
    SearchHistoryDlg dlg(false, false, hooks);
    // Row 1 is "Place B0", the name the first two questions carry.
    dlg.model().setSelectedRow(1);
    // The refusal comes first, so the same row is still there to be deleted once the answer is
    // yes.
    gAnswer = 0;
    dlg.onCommand(SearchHistoryDlg::kDeleteCommand, 0);
    EXPECT_EQ(fileRows(false), 3u);
    gAnswer = 1;
    dlg.onCommand(SearchHistoryDlg::kDeleteCommand, 0);
    EXPECT_EQ(rowNames(dlg), (std::vector<std::string>{"Place A0", "Place C0"}));
    EXPECT_EQ(fileRows(false), 2u);

    // Deleting the last row moves the selection onto the new last one.
    dlg.model().setSelectedRow(1);
    // The answer is still yes. The selected row 1 is now "Place C0"; without it one row is left,
    // so the selection moves from 1 to 0.
    dlg.onCommand(SearchHistoryDlg::kDeleteCommand, 0);
    EXPECT_EQ(rowNames(dlg), std::vector<std::string>{"Place A0"});
    EXPECT_EQ(dlg.model().selectedRow(), 0);
    store(false, places(2));
    // The file was changed without the screen's knowledge, and the model keeps what it last read
    // until it is told to reload.
    dlg.model().reload();

    gAnswer = 0;
    dlg.onCommand(SearchHistoryDlg::kClearCommand, 0);
    EXPECT_EQ(fileRows(false), 2u);
    gAnswer = 1;
    dlg.onCommand(SearchHistoryDlg::kClearCommand, 0);
    EXPECT_EQ(fileRows(false), 0u);
    EXPECT_EQ(dlg.model().count(), 0);
    EXPECT_TRUE(dlg.rightButton()->isDisabled());
    // Refused questions count as well: two for "Place B0" (no, then yes), one for "Place C0" and
    // two for clearing (no, then yes).
    EXPECT_EQ(gQuestions, (std::vector<std::string>{
                              "Are you sure you want to delete \"Place B0\" from the list of objects?",
                              "Are you sure you want to delete \"Place B0\" from the list of objects?",
                              "Are you sure you want to delete \"Place C0\" from the list of objects?",
                              "Are you sure you want to empty the list of objects?",
                              "Are you sure you want to empty the list of objects?"}));
}

TEST_F(SearchHistoryDlgTest, ClearingTheFavouritesKeepsTheHistory) {
    search::HistoryList history, favourites;
    // Filled by hand because store() would leave one of the lists empty. The sizes differ, 2 and
    // 4, so a mix-up of the two lists would show in the counts.
    for (auto& item : places(2)) history.push_back(std::move(item));
    for (auto& item : places(4)) favourites.push_back(std::move(item));
    search::SearchHistory::save(history, favourites);
    SearchHistoryDlg dlg(true, false, hooks);
    // The question is answered yes, the value SetUp leaves.
    dlg.confirmClear();
    EXPECT_EQ(fileRows(true), 0u);
    EXPECT_EQ(fileRows(false), 2u);
}

// --- The menu key ---------------------------------------------------------------------------

TEST_F(SearchHistoryDlgTest, TheMenuKeyOffersClearListGreyedOnAnEmptyList) {
    // An empty list: the entry cannot be chosen.
    app_.postMessage(kKey, SearchHistoryDlg::kMenuKey);
    app_.postMessage(kProbe, 0);
    // Going back closes only the menu; the next probe finds the history screen on top again.
    app_.postMessage(kMenuBack, 0);
    app_.postMessage(kProbe, 0);
    app_.postMessage(kKey, 3);  // the reject key ends the screen
    // Leaving with the reject key sets no exit action, which is what the false stands for.
    EXPECT_FALSE(SearchHistoryDlg::runHistory(hooks));
    EXPECT_EQ(probes,
              (std::vector<std::string>{"menu Select action [Clear list disabled]", "screen History"}));

    // With rows and none selected, the second menu key clears the list.
    probes.clear();
    // Stored before the run, because the screen reads the file when it is made.
    store(false, places(3));
    app_.postMessage(kKey, SearchHistoryDlg::kMenuKey2);
    app_.postMessage(kProbe, 0);
    // Has to stand before the pick: the handler needs the menu on top, and the pick closes it.
    app_.postMessage(kDrawMenu, 0);
    // A question asked on the way to clearing is answered yes, so the script needs no message for
    // it.
    app_.postMessage(kMenuPick, SearchHistoryDlg::kClearCommand);
    app_.postMessage(kProbe, 0);
    app_.postMessage(kKey, 3);
    SearchHistoryDlg::runHistory(hooks);
    EXPECT_EQ(probes, (std::vector<std::string>{"menu Select action [Clear list]", "screen History"}));
    EXPECT_EQ(fileRows(false), 0u);
    // The page exists only if the draw message reached a menu, so this is checked before the page
    // is used.
    ASSERT_NE(menuPage, nullptr);
    ASSERT_GT(menuEntry.width(), 0);
    EXPECT_GT(pixelsOtherThan(*menuPage, menuEntry, kBlank), 0);
}

TEST_F(SearchHistoryDlgTest, TheMenuKeyOnASelectedRowChoosesIt) {
    std::vector<std::unique_ptr<search::HistoryItem>> items = places(2);
    // Changed before store() takes the items. 0x2f01 is 12033 in decimal, the number in the string
    // the show hook writes.
    items[1]->type = 0x2f01;
    store(false, std::move(items));
    // With a row selected, the menu key chooses that row and opens no menu, which is why the probe
    // below reports the screen.
    app_.postMessage(kSelect, 1);
    app_.postMessage(kKey, SearchHistoryDlg::kMenuKey);
    app_.postMessage(kProbe, 0);
    app_.postMessage(kKey, 3);
    // Showing a place is no exit action, so the run still returns false.
    EXPECT_FALSE(SearchHistoryDlg::runHistory(hooks));
    EXPECT_EQ(shown, std::vector<std::string>{"Place B0 type 12033/0"}) << "a point object with its type";
    EXPECT_EQ(probes, std::vector<std::string>{"screen History"}) << "the list stays open";
}

TEST_F(SearchHistoryDlgTest, AKeyPressedElsewhereIsNotHandled) {
    store(false, places(2));
    SearchHistoryDlg dlg(false, false, hooks);
    // A row is selected so that a wrongly handled key would show a place and be noticed in the
    // list below.
    dlg.model().setSelectedRow(0);
    // Released without its press on this screen.
    EXPECT_FALSE(dlg.keyUp(static_cast<std::uint16_t>(SearchHistoryDlg::kMenuKey << 8 | 1)));
    EXPECT_TRUE(shown.empty());
}

// --- Choosing ---------------------------------------------------------------------------

TEST_F(SearchHistoryDlgTest, OpenedForChoosingAChosenRowClosesTheScreenAndIsReturned) {
    std::vector<std::unique_ptr<search::HistoryItem>> items = places(3);
    // The chosen row is a house, so choosing is covered for more than point objects.
    items[2]->kind = search::kHistoryKindHouse;
    store(false, std::move(items));
    app_.postMessage(kSelect, 2);
    app_.postMessage(kKey, 2);  // the confirm key activates the list's row
    // No closing key is posted, since the choice itself ends the run. The item comes back as an
    // owned object, because the screen it was chosen in is gone by then.
    const std::unique_ptr<search::HistoryItem> chosen = SearchHistoryDlg::chooseFromHistory(u"Pick", hooks);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(toUtf8(chosen->name.text()), "Place C0");
    // The third place: 2 * 1000.
    EXPECT_EQ(chosen->x, 2000);
    EXPECT_TRUE(shown.empty()) << "nothing is shown on the map";

    // Directly: result 0, exit action 1 and the item readable afterwards.
    SearchHistoryDlg dlg(false, true, hooks);
    dlg.model().setSelectedRow(0);
    dlg.onCommand(SearchHistoryDlg::kChooseCommand, 0);
    EXPECT_TRUE(dlg.closed);
    EXPECT_EQ(dlg.result, 0);
    EXPECT_EQ(dlg.exitAction(), SearchHistoryDlg::kExitChosen);
    // The pointer is read while the closed dialog still exists; closing does not clear it.
    ASSERT_NE(dlg.chosenItem(), nullptr);
    EXPECT_EQ(toUtf8(dlg.chosenItem()->name.text()), "Place A0");
}

TEST_F(SearchHistoryDlgTest, OpenedNormallyChoosingShowsThePlaceAndStays) {
    std::vector<std::unique_ptr<search::HistoryItem>> items;
    items.push_back(historyItem(search::kHistoryKindHouse, u"12", u"Hauptstraße, Berlin", 0, 0));
    store(false, std::move(items));
    SearchHistoryDlg dlg(false, false, hooks);
    // Nothing selected: nothing happens.
    dlg.choose();
    EXPECT_TRUE(shown.empty());
    // The same call as before now has a row to work on, so the selection alone makes the
    // difference.
    dlg.model().setSelectedRow(0);
    dlg.choose();
    EXPECT_FALSE(dlg.closed);
    // A house goes out with type -1 and sub-type 0, so the map gets no type filter.
    EXPECT_EQ(shown, std::vector<std::string>{"12 type -1/0"}) << "no type filter for a house";
}

TEST_F(SearchHistoryDlgTest, ShownPlacesGoToTheMapWithTheirTypeFilterAndUpTheHistory) {
    std::vector<std::unique_ptr<search::HistoryItem>> items = places(2);
    items[1]->type = 0x2f01;
    items.push_back(historyItem(search::kHistoryKindHouse, u"12", u"Hauptstraße, Berlin", 7, 8));
    store(false, std::move(items));
    // Receives what the program's own show action opens, since the hooks below leave show empty.
    testing::FakePointDialogs dialogs;
    HistoryScreenHooks program;
    // Only the view centre is replaced; the other hooks stay empty and so take the program's
    // behaviour.
    program.viewCenter = hooks.viewCenter;
    SearchHistoryDlg dlg(false, false, program);
    dlg.model().setSelectedRow(1);
    dlg.choose();
    // Showing "Place B0" records it at the front, which gives B0, A0, 12. The house is row 2 in
    // both orders, so this selection is right whether or not the list has been read again.
    dlg.model().setSelectedRow(2);
    dlg.choose();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    // The second place: x is 1 * 1000 and y is 0.
    EXPECT_EQ(dialogs.shown[0].position, (os::Point{1000, 0}));
    EXPECT_NE(dialogs.shown[0].filter, nullptr) << "a point object is shown with its type";
    EXPECT_EQ(dialogs.shown[1].position, (os::Point{7, 8}));
    EXPECT_EQ(dialogs.shown[1].filter, nullptr);
    // Each shown place is recorded again: the last one shown leads.
    search::HistoryList history, favourites;
    search::SearchHistory::load(&history, &favourites);
    // Guards the access to the first entry below.
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(toUtf8(history[0]->name.text()), "12");
    EXPECT_FALSE(dlg.closed);
}

// --- The base's keys ----------------------------------------------------------------------

TEST_F(SearchHistoryDlgTest, TheBaseKeysReachTheHistorysOwnOperations) {
    store(false, places(3));
    // One line per key: the code pressed, the code released, the selected row (-1 for none), what
    // keyUp returns, how many places are shown and whether the screen closes. A key can be handled
    // without effect: the pick key with no row returns true and shows nothing.
    const struct Case {
        const char* what;
        std::uint8_t down, up;
        std::int32_t row;
        bool handled;
        std::size_t shows;
        bool closed;
    } cases[] = {
        {"the pick key chooses the row", SearchScreenDlg::kPickKey, SearchScreenDlg::kPickKey, 1, true, 1,
         false},
        {"the pick key without a row", SearchScreenDlg::kPickKey, SearchScreenDlg::kPickKey, -1, true, 0,
         false},
        {"the step-back key leaves", SearchScreenDlg::kStepBackKey, SearchScreenDlg::kStepBackKey, 1, true, 0,
         true},
        {"Back leaves as the Back button does", ui::StdDlg::kBackKey, ui::StdDlg::kBackKey, 1, true, 0, true},
        {"the menu key on a row the rows offer no menu for", SearchHistoryDlg::kMenuKey2,
         SearchHistoryDlg::kMenuKey2, 0, true, 1, false},
        {"a pick key released without its press", 40, SearchScreenDlg::kPickKey, 1, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The show hook appends to this list, so it is emptied before each case to keep the counts
        // apart.
        shown.clear();
        // A new dialog for each case, because some keys close it.
        SearchHistoryDlg dlg(false, false, hooks);
        dlg.setScreenSize(kWidth, kHeight);
        dlg.model().setSelectedRow(c.row);
        dlg.keyDown(static_cast<std::uint16_t>(c.down << 8 | 1));
        EXPECT_EQ(dlg.keyUp(static_cast<std::uint16_t>(c.up << 8 | 1)), c.handled);
        EXPECT_EQ(shown.size(), c.shows);
        EXPECT_EQ(static_cast<bool>(dlg.closed), c.closed);
        // Holds also for the cases that show a place: an exit action is set only when the screen
        // was opened for choosing.
        EXPECT_EQ(dlg.exitAction(), SearchHistoryDlg::kExitNone);
        if (c.closed) {
            EXPECT_EQ(dlg.result, 0);
        }
    }

    // The right action chooses too; the screen's state is its row layout.
    shown.clear();
    // Opened for choosing, unlike the dialogs of the table, so that the right action leaves an
    // exit action and an item to check.
    SearchHistoryDlg dlg(false, true, hooks);
    EXPECT_EQ(dlg.currentList(), dlg.list());
    EXPECT_EQ(dlg.screenState(), HistoryRowRenderer::kLayoutNormal);
    dlg.setEditMode(true);
    EXPECT_EQ(dlg.screenState(), HistoryRowRenderer::kLayoutEdit);
    dlg.model().setSelectedRow(2);
    // Edit mode is still on at this point; the right action chooses the selected row all the same.
    dlg.accept();
    EXPECT_TRUE(dlg.closed);
    EXPECT_EQ(dlg.exitAction(), SearchHistoryDlg::kExitChosen);
    ASSERT_NE(dlg.chosenItem(), nullptr);
    EXPECT_EQ(toUtf8(dlg.chosenItem()->name.text()), "Place C0");
}

// --- The details action ---------------------------------------------------------------------

// Hands the entry's card back with `around` blank cards after it.
class EntryDetailsRecorder final : public HistoryDetailsServices {
public:
    std::vector<ObjectCard> nearbyCards(const ObjectCard& card, std::int32_t maximum) override {
        asked.push_back(card);
        askedMaximum = maximum;
        // Returns one card more than `around` and pays no heed to the maximum, so the caller's own
        // limit can be tested: 14 gives 15 cards.
        std::vector<ObjectCard> cards(around, ObjectCard());
        cards.insert(cards.begin(), card);
        return cards;
    }
    std::int32_t runDetails(const std::vector<ObjectCard>& cards, const os::Point& point) override {
        shownCards = cards;
        shownAt = point;
        ++runs;
        // Answers as if the user had asked for the map. The test can then check that the list
        // stays open and that nothing goes through the show hook even so.
        return PoiDetailsDlg::kShowOnMap;
    }

    std::size_t around = 0;
    std::vector<ObjectCard> asked;
    std::int32_t askedMaximum = 0;
    std::vector<ObjectCard> shownCards;
    os::Point shownAt{0, 0};
    std::int32_t runs = 0;
};

TEST_F(SearchHistoryDlgTest, AnEntrysDetailsShowItsCardAmongTheCardsAroundIt) {
    // The map knows the café at the object entry's point, with its address.
    testing::FakeCardMap map;
    map::ObjectInfo cafe;
    cafe.kind = 0;
    cafe.typeCode = 0x1234;
    // The same point as the first history entry, which is how that entry's card can be completed
    // with the full address. The other three entries have no object at their points.
    cafe.position = os::Point{300, 400};
    cafe.name = os::String(u"Café");
    cafe.address = os::String(u"Hauptstraße 3, Berlin");
    map.add(cafe);

    std::vector<std::unique_ptr<search::HistoryItem>> items;
    items.push_back(historyItem(search::kHistoryKindPoint, u"Café", u"Hauptstraße 3", 300, 400));
    items.back()->type = 0x1234;
    items.push_back(historyItem(kPickWaypoint, u"Home", u"By the gate", 500, 600));
    // The card is expected with 0x0434: the low byte 0x34 is the same, the high byte is 04 and not
    // 01.
    items.back()->type = 0x0134;
    items.push_back(historyItem(kPickGroupedObject, u"Buoy", u"Harbour", 700, 800));
    items.back()->type = 0x2F01;
    items.push_back(historyItem(search::kHistoryKindHouse, u"12", u"Ring, Berlin", 900, 1000));
    store(false, std::move(items));

    // What each row's card should hold. Only the café gets an address, from the map; the others
    // stay empty, so an entry's description is not used as the address.
    const struct Case {
        std::int32_t row;
        std::u16string name;
        std::int32_t kind, source;
        std::uint16_t typeCode;
        std::uint8_t flags;
        std::u16string address;
        os::Point at;
    } cases[] = {
        {0, u"Café", 0, 0, 0x1234, 0, u"Hauptstraße 3, Berlin", {300, 400}},  // completed from the map
        {1, u"Home", 0, 4, 0x0434, 0, u"", {500, 600}},                       // the waypoint's type word
        {2, u"Buoy", 0, 0, 0x2F01, ObjectCard::kMarine, u"", {700, 800}},
        {3, u"12", 2, 2, 0, 0, u"", {900, 1000}},
    };
    EntryDetailsRecorder details;
    // Set before the dialog is made, since the dialog takes its own copy of the hooks.
    hooks.details = &details;
    SearchHistoryDlg dlg(false, false, hooks);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Emptied for each row, so that the size check below proves exactly one request per call.
        details.asked.clear();
        dlg.showEntryDetails(c.row);
        ASSERT_EQ(details.asked.size(), 1u);
        const ObjectCard& card = details.asked[0];
        EXPECT_EQ(card.name, os::String(c.name.c_str()));
        EXPECT_EQ(card.kind, c.kind);
        EXPECT_EQ(card.source, c.source);
        EXPECT_EQ(card.typeCode, c.typeCode);
        // Only the marine bit is compared; the card's other flags are left open.
        EXPECT_EQ(card.flags & ObjectCard::kMarine, c.flags);
        EXPECT_EQ(card.address, os::String(c.address.c_str()));
        EXPECT_EQ(card.position, c.at);
        EXPECT_EQ(details.askedMaximum, kHistoryDetailCards);
        EXPECT_EQ(details.shownAt, c.at) << "the dialog opens at the entry's position";
    }
    EXPECT_EQ(details.runs, 4);

    // More cards than the dialog pages through are cut to ten.
    details.around = 14;
    // The recorder returns 15 cards and ten reach the dialog. The cut is made at the end, so the
    // entry's card stays first.
    dlg.showEntryDetails(1);
    ASSERT_EQ(details.shownCards.size(), static_cast<std::size_t>(kHistoryDetailCards));
    EXPECT_EQ(details.shownCards[0].name, os::String(u"Home"));

    // Past the rows nothing is shown; the list stays open.
    dlg.showEntryDetails(4);
    // The rows are 0 to 3, so 4 and -1 lie just outside on either side.
    dlg.showEntryDetails(-1);
    // Four runs from the table and one from the cut list; the two calls outside the rows added
    // none.
    EXPECT_EQ(details.runs, 5);
    EXPECT_FALSE(dlg.closed);
    EXPECT_TRUE(shown.empty()) << "nothing went to the map";
}

// Takes no route command and knows no position.
class IdleDetailsServices final : public ObjectDetailsServices {
public:
    bool routeRequest(std::int32_t, const app::RoutePlanPoint&, const ObjectCard*) override { return false; }
    os::Point mapCenter() override { return {0, 0}; }
    void setMapCenter(const os::Point&) override {}
    void setPendingPoint(const app::RoutePlanPoint&) override {}
    bool hasRoute() override { return false; }
    bool isPlanning() override { return false; }
    bool isCalculating() override { return false; }
    bool currentPosition(os::Point&) override { return false; }
};

TEST_F(SearchHistoryDlgTest, TheProgramsDetailsMarkTheEntrysCardAndOpenOnIt) {
    testing::FakeCardMap map;
    // Twelve named places along a line, every 5 m, within the first radius.
    for (std::int32_t i = 0; i < 12; ++i) {
        // The shops lie at 0, 5, 10 and so on up to 55 m, named "Shop A" to "Shop L".
        map::ObjectInfo place;
        place.kind = 0;
        place.typeCode = 0x2B00;
        const std::u16string name = u"Shop " + std::u16string(1, static_cast<char16_t>(u'A' + i));
        place.name = os::String(name.c_str());
        place.position = os::Point{os::geo::metresToUnits(5.0f * static_cast<float>(i)), 0};
        place.refPoint = place.position;
        map.add(place);
    }
    ObjectCard entry;
    entry.kind = 0;
    entry.typeCode = 0x2B00;
    entry.name = os::String(u"Kiosk");
    // At 52 m the distances to the shops all differ, so the order by distance has no ties: K is 2
    // m away, L 3 m, J 7 m.
    entry.position = os::Point{os::geo::metresToUnits(52.0f), 0};

    IdleDetailsServices services;
    ProgramHistoryDetails program(&services);
    // The kiosk is not on the map, so its card can come only from the entry passed in.
    const std::vector<ObjectCard> cards = program.nearbyCards(entry, kHistoryDetailCards);
    ASSERT_EQ(cards.size(), static_cast<std::size_t>(kHistoryDetailCards));
    // The entry's card first and marked, then the nearest ten less one.
    std::vector<std::string> names;
    for (const ObjectCard& card : cards) names.push_back(toUtf8(card.name) + (card.chosen() ? " *" : ""));
    // Nine places remain after the entry's own card. They go to K, L and J and then down the line
    // to D at 37 m; C, B and A are farther away and drop out.
    EXPECT_EQ(names, (std::vector<std::string>{"Kiosk *", "Shop K", "Shop L", "Shop J", "Shop I", "Shop H",
                                               "Shop G", "Shop F", "Shop E", "Shop D"}));

    // The dialog opens on the marked card, wherever it lies in the list.
    std::vector<ObjectCard> paged(4);
    // The marked card is put at index 2, so opening on it cannot be confused with opening on the
    // first.
    for (std::size_t i = 0; i < paged.size(); ++i) {
        paged[i].name = os::String(i == 2 ? u"Kiosk" : u"Shop");
        paged[i].position = entry.position;
    }
    paged[2].flags |= ObjectCard::kChosen;
    // Posted before the call, because runDetails returns only when the dialog has closed.
    app_.postMessage(kCloseDetails, 0);
    program.runDetails(paged, entry.position);
    // Takes the mark away, so the second run has no chosen card and falls back to page 0.
    paged[2].flags = 0;
    app_.postMessage(kCloseDetails, 0);
    program.runDetails(paged, entry.position);
    EXPECT_EQ(detailsPages, (std::vector<std::int32_t>{2, 0})) << "without a marked card, the first";
}

TEST_F(SearchHistoryDlgTest, WithoutServicesOfItsOwnTheDetailsActionOpensTheProgramsDialog) {
    testing::FakeCardMap map;
    map::ObjectInfo bakery;
    bakery.kind = 0;
    bakery.typeCode = 0x2B00;
    // A neighbour with another name, so that opening on the wrong card would show in the noted
    // name.
    bakery.name = os::String(u"Bakery");
    bakery.position = os::Point{os::geo::metresToUnits(30.0f), 0};
    bakery.refPoint = bakery.position;
    map.add(bakery);
    std::vector<std::unique_ptr<search::HistoryItem>> items = places(2);
    items[1]->kind = search::kHistoryKindHouse;
    // Renamed from "Place B0" to "7", a name that neither the map nor the other row has.
    items[1]->name = search::composedOf(os::String(u"7"));
    store(false, std::move(items));

    SearchHistoryDlg dlg(false, false, hooks);
    // hooks.details is left null, so the call below runs the program's real dialog and needs this
    // message to close it.
    app_.postMessage(kCloseDetails, 0);
    dlg.showEntryDetails(1);
    EXPECT_EQ(detailsNames, std::vector<std::string>{"7"}) << "the entry's own card, marked, opens";
    // The entry's card comes first among the cards, so the marked page is also page 0.
    EXPECT_EQ(detailsPages, std::vector<std::int32_t>{0});
    EXPECT_FALSE(dlg.closed);
}

}  // namespace
}  // namespace screens
