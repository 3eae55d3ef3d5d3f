// The "Buttons" page over the key-binding store: what each row shows, the
// assignment of a key with the questions it asks, the action menu's items
// and their enabling, the other commands, the way each is saved into
// "KeyBinds", the page's buttons and its focus order.
#include "screens/settings/KeyBindingsPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/testing/Printers.h"
#include "graphics/skin/NamedImages.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/KeyBindings.h"
#include "ui/lists/ListView.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/MenuGrid.h"

namespace screens {
namespace {

namespace img = graphics::img;

// Key indices of the program's keys, and the key the tests add: a key
// without a name whose first code is 42.
enum : std::int32_t { kEsc = 0, kDown = 1, kRight = 2, kUp = 3, kLeft = 4, kTab = 5, kNameless = 6 };
// Actions: "Up" (fixed, on Up), "Second keypad element " (free), "Go to
// the next page" (editable, on Tab).
constexpr std::int32_t kUpAction = 0;
// Neither a key nor a default key at the start, so a key found on it later was put there by the
// test, and Restore has nothing to give back.
constexpr std::int32_t kFreeAction = 8;
constexpr std::int32_t kTabAction = 31;

// The page with the questions answered by the test: the keys "pressed" in
// turn (-1 cancels) and the answers to the take-over question; the menu
// records its items and chooses the test's command.
class ScriptedKeyBindingsPage final : public KeyBindingsPage {
public:
    // Taken from the front, one per captureKey() call. A queue that runs dry answers -1, so a
    // script that is too short ends as a cancel and the page stops asking.
    std::deque<std::int32_t> keys;
    // Taken from the front, one per question; with none left the answer is No.
    std::deque<bool> answers;
    std::int32_t captures = 0;
    std::int32_t questions = 0;
    std::int32_t menusShown = 0;
    // The command to choose, or 0 to look at the menu without choosing: MenuCommand starts at 1,
    // so 0 is no command.
    std::uint16_t menuChoice = 0;
    // Copies of the items, so they can still be checked once the run is over and the menu is gone.
    std::vector<ui::MenuItem> menuItems;

protected:
    std::int32_t captureKey() override {
        // Counted before the queue is looked at, so a cancel counts as a capture too: the
        // "cancelled" case expects 1.
        ++captures;
        if (keys.empty()) return -1;
        const std::int32_t key = keys.front();
        keys.pop_front();
        return key;
    }
    bool confirmTakeOver() override {
        ++questions;
        if (answers.empty()) return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    // Stands in for the modal run. The chosen command reaches onMenuCommand() from inside this
    // call, before the page gets control back, so the page handles it while the menu's action is
    // still the current one.
    void runActionMenu(ui::PopupMenuDlg& menu) override {
        ++menusShown;
        // Only the latest menu is kept; without this a second one would add its items behind the
        // first's.
        menuItems.clear();
        for (std::uint32_t i = 0; i < menu.menu()->itemCount(); ++i)
            menuItems.push_back(menu.menu()->item(i));
        if (menuChoice == 0) return;
        // onMenuCommand() needs a variable to write to; what it leaves there is not checked, since
        // no real menu is waiting to close.
        bool close = true;
        onMenuCommand(menuChoice, close);
    }
};

// The key list and the action bindings are globals that outlive a test, so the fixture sets them
// up before each test and puts the program's own back afterwards.
class KeyBindingsPageTest : public testing::PageFixture {
protected:
    KeyBindingsPageTest() { resetStore(); }
    ~KeyBindingsPageTest() override { ui::KeyBindings::init(); }

    // The program's keys and bindings over fresh settings, and the
    // nameless key.
    static void resetStore() {
        // The order matters. The settings are emptied first, so that nothing saved by an earlier
        // case remains, and the nameless key is added after init() so that it lands behind the six
        // program keys, at index 6, which is what kNameless relies on.
        app::testing::freshSettings();
        ui::KeyBindings::init();
        ui::keyList.pushBack(ui::KeyRecord(os::String(), 42, false, 0));
    }
    static std::int32_t keyOf(std::int32_t action) {
        return ui::actionBindings[static_cast<std::size_t>(action)].keyIndex;
    }
    // Writes the table directly, past the page: nothing is saved, so stored() stays false until
    // one of the page's commands runs.
    static void bind(std::int32_t action, std::int32_t key) {
        ui::actionBindings[static_cast<std::size_t>(action)].keyIndex = key;
    }
    // Fresh settings hold an empty "KeyBinds", so any content means that a command has saved since
    // resetStore().
    static bool stored() { return settings::Settings::instance().KeyBinds.get().size() != 0; }
    // The bindings as "KeyBinds" holds them.
    static ui::ActionBindingTable reloaded() {
        // load() reads into the live table, so the current bindings are set aside first and put
        // back at the end; the caller's later checks of keyOf() then still see what the page left
        // in memory, not what was read.
        const ui::ActionBindingTable now = ui::actionBindings;
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(ui::KeyBindings::load());
        const ui::ActionBindingTable read = ui::actionBindings;
        ui::actionBindings = now;
        return read;
    }
    // Sends the page the command a list row gives when activated. The row number serves as the
    // action number, because the rows are in action order.
    static void activateRow(KeyBindingsPage& page, std::int32_t row) {
        ui::Command command(ui::ListView::kActivateCommand, static_cast<std::intptr_t>(row));
        page.onWidgetCommand(nullptr, command);
    }
};

TEST_F(KeyBindingsPageTest, RowsShowTheActionsNameAndTheBoundKeysNameOrFirstCode) {
    // The nameless key's first code is 42, which the label's "0x%x" turns into "0x2a".
    bind(kFreeAction, kNameless);
    const struct Case {
        const char* what;
        std::int32_t action;
        const char16_t* caption;
        const char16_t* key;
    } cases[] = {
        {"a fixed action on a named key", kUpAction, u"Up", u"Up"},
        {"an editable action on a named key", kTabAction, u"Go to the next page", u"Tab"},
        {"a key without a name shows its first code", kFreeAction, u"Second keypad element ", u"0x2a"},
        {"an action without a key", 9, u"Third keypad element", u""},
        {"an action the store has no name for", ui::kActionCount, u"<Description is not defined>", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeyBindingListAdapter::caption(c.action), os::String(c.caption));
        EXPECT_EQ(KeyBindingListAdapter::keyLabel(c.action), os::String(c.key));
    }
    // A binding whose key the table no longer has shows no key.
    bind(kFreeAction, 99);
    // Index 99 lies far past the seven keys of the list, so the lookup has to check the upper end
    // as well as -1.
    EXPECT_EQ(KeyBindingListAdapter::keyLabel(kFreeAction), os::String());
    KeyBindingListAdapter adapter;
    // A literal on purpose of the check: adding or removing an action changes the page's row count
    // and has to be followed here.
    EXPECT_EQ(adapter.count(), 65);
}

// The selected row gives up the fixed picture even for a fixed action: "Up" has it while nothing
// is selected (-1) and loses it once its own row is selected.
TEST_F(KeyBindingsPageTest, FixedActionsRowsStandOnTheirOwnPictureUnlessSelected) {
    KeyBindingListAdapter adapter;
    adapter.setSelectedRow(-1);
    const struct Case {
        std::int32_t row;
        std::int32_t selected;
        bool fixedPicture;
    } cases[] = {
        {kUpAction, -1, true},
        {kTabAction, -1, false},
        {kFreeAction, -1, false},
        {kUpAction, kUpAction, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        adapter.setSelectedRow(c.selected);
        // onFixedPicture() answers for the adapter's current row, so each case makes its row
        // current and ends the iteration before the next one begins.
        adapter.setCurrent(c.row);
        EXPECT_EQ(adapter.onFixedPicture(), c.fixedPicture);
        adapter.endIteration();
    }
}

// A key held by a fixed action is refused without a question and the page asks for another; one
// held by an editable action is taken only after Yes. For example, with keys {Tab, nameless} and
// answer No, the page captures twice and asks once, the free action ends on the nameless key and
// Tab stays where it was.
TEST_F(KeyBindingsPageTest, AssigningAKeyAsksOnlyWhenAnotherEditableActionHasIt) {
    const struct Case {
        const char* what;
        std::int32_t action;
        std::vector<std::int32_t> keys;
        std::vector<bool> answers;
        std::int32_t captures;
        std::int32_t questions;
        std::int32_t actionKey;  // afterwards
        std::int32_t tabKey;     // of the Tab action afterwards
        // Whether "KeyBinds" holds anything afterwards. A cancel leaves it empty, while pressing
        // the key the action already has still saves.
        bool saved;
    } cases[] = {
        {"a free key", kFreeAction, {kNameless}, {}, 1, 0, kNameless, kTab, true},
        {"cancelled", kFreeAction, {-1}, {}, 1, 0, -1, kTab, false},
        {"a fixed action's key: another key without a question",
         kFreeAction,
         {kUp, kNameless},
         {},
         2,
         0,
         kNameless,
         kTab,
         true},
        {"a fixed action's key, then cancelled", kFreeAction, {kUp, -1}, {}, 2, 0, -1, kTab, false},
        {"another action's key after Yes", kFreeAction, {kTab}, {true}, 1, 1, kTab, -1, true},
        {"No asks for another key", kFreeAction, {kTab, kNameless}, {false}, 2, 1, kNameless, kTab, true},
        {"No, then cancelled", kFreeAction, {kTab, -1}, {false}, 2, 1, -1, kTab, false},
        {"the action's own key again", kTabAction, {kTab}, {}, 1, 0, kTab, kTab, true},
        {"a fixed action asks for no key", kUpAction, {kNameless}, {}, 0, 0, kUp, kTab, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // assignKey() changes the global table and the settings, so each case needs its own fresh
        // start; otherwise "cancelled" would find the save of the case before it.
        resetStore();
        ScriptedKeyBindingsPage page;
        page.keys.assign(c.keys.begin(), c.keys.end());
        page.answers.assign(c.answers.begin(), c.answers.end());
        page.assignKey(c.action);
        EXPECT_EQ(page.captures, c.captures);
        EXPECT_EQ(page.questions, c.questions);
        EXPECT_EQ(keyOf(c.action), c.actionKey);
        EXPECT_EQ(keyOf(kTabAction), c.tabKey);
        EXPECT_EQ(keyOf(kUpAction), kUp) << "a fixed action keeps its key";
        // Stops the test on a mismatch, since reading back makes sense only when something was
        // stored.
        ASSERT_EQ(stored(), c.saved);
        if (c.saved) {
            EXPECT_EQ(reloaded()[static_cast<std::size_t>(c.action)].keyIndex, c.actionKey);
        }
    }
}

// Restore compares the action's key with its default, and having none counts as a default too: the
// free action without a key is already "on its default", so both items are disabled. With the
// nameless key both are enabled, and Restore would then mean taking the key away.
TEST_F(KeyBindingsPageTest, TheMenuDisablesRestoreOnTheDefaultKeyAndDeleteWithoutAKey) {
    const struct Case {
        const char* what;
        std::int32_t action;
        std::int32_t key;
        bool restoreDisabled;
        bool deleteDisabled;
    } cases[] = {
        {"on its default key", kTabAction, kTab, true, false},
        {"its key taken away", kTabAction, -1, false, true},
        {"on another key", kTabAction, kNameless, false, false},
        {"no default and no key", kFreeAction, -1, true, true},
        {"no default, a key", kFreeAction, kNameless, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bind(c.action, c.key);
        ScriptedKeyBindingsPage page;
        activateRow(page, c.action);
        ASSERT_EQ(page.menusShown, 1);
        // Must hold before the items are indexed below.
        ASSERT_EQ(page.menuItems.size(), 4u);
        const std::vector<ui::MenuItem>& items = page.menuItems;
        EXPECT_EQ(items[0].caption, os::String(u"Assign"));
        EXPECT_EQ(items[1].caption, os::String(u"Restore"));
        EXPECT_EQ(items[2].caption, os::String(u"Delete"));
        EXPECT_EQ(items[3].caption, os::String(u"Restore all"));
        // The command ids follow the items' places, 1 to 4, and so match MenuCommand; moving an
        // item means renumbering it.
        for (std::uint16_t i = 0; i < 4; ++i) EXPECT_EQ(items[i].commandId, i + 1);
        EXPECT_FALSE(items[0].disabled);
        EXPECT_EQ(items[1].disabled != 0, c.restoreDisabled);
        EXPECT_EQ(items[2].disabled != 0, c.deleteDisabled);
        EXPECT_FALSE(items[3].disabled);
        // A disabled item has a picture of its own, so the icon has to change together with the
        // flag.
        EXPECT_EQ(items[1].icon.named.id,
                  (c.restoreDisabled ? img::kSmKeyResetD : img::kSmKeyReset).named.id);
        EXPECT_EQ(items[2].icon.named.id, (c.deleteDisabled ? img::kSmKeyDelD : img::kSmKeyDel).named.id);
        EXPECT_EQ(items[0].icon.named.id, img::kSmKeySet.named.id);
        EXPECT_EQ(items[3].icon.named.id, img::kSmKeyResetAll.named.id);
    }
}

// The row of a fixed action still receives the activation; the page drops it before any menu is
// run.
TEST_F(KeyBindingsPageTest, AFixedActionsRowOpensNoMenu) {
    ScriptedKeyBindingsPage page;
    activateRow(page, kUpAction);
    EXPECT_EQ(page.menusShown, 0);
}

TEST_F(KeyBindingsPageTest, TheMenusCommandsChangeTheRowsActionAndSaveAtOnce) {
    const struct Case {
        const char* what;
        std::uint16_t command;
        std::int32_t tabAction;     // the Tab action's key afterwards
        std::int32_t holderAction;  // the key of the action that held Tab
        // The starting state gives this action no key and marks it editable, which no default
        // does, so only Restore all should put back both its key and its mark.
        std::int32_t fixedKey;      // of the Up action, made editable and unbound before
        std::uint8_t fixedMarked;
    } cases[] = {
        {"Restore takes the default key back from the action that had it", KeyBindingsPage::kRestore, kTab,
         -1, -1, 1},
        {"Delete", KeyBindingsPage::kDelete, -1, kTab, -1, 1},
        {"Restore all gives back every key and every editable flag", KeyBindingsPage::kRestoreAll, kTab, -1,
         kUp, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The commands save and change globals, so the mixed-up bindings below are built anew for
        // each case.
        resetStore();
        // Tab moved to the free action, the Tab action on the nameless key,
        // the Up action made editable and unbound.
        bind(kFreeAction, kTab);
        bind(kTabAction, kNameless);
        ui::actionBindings[kUpAction] = ui::ActionBinding{-1, 1};
        ScriptedKeyBindingsPage page;
        page.menuChoice = c.command;
        activateRow(page, kTabAction);
        ASSERT_EQ(page.menusShown, 1);
        EXPECT_EQ(keyOf(kTabAction), c.tabAction);
        // Restore gives Tab back to its default action and leaves the free action with -1, as a
        // key serves one action at a time. Delete touches only the row's own action, so here Tab
        // stays with the free action.
        EXPECT_EQ(keyOf(kFreeAction), c.holderAction);
        EXPECT_EQ(ui::actionBindings[kUpAction], (ui::ActionBinding{c.fixedKey, c.fixedMarked}));
        ASSERT_TRUE(stored());
        const ui::ActionBindingTable read = reloaded();
        EXPECT_EQ(read[kTabAction].keyIndex, c.tabAction);
        EXPECT_EQ(read[kFreeAction].keyIndex, c.holderAction);
        EXPECT_EQ(read[kUpAction].keyIndex, c.fixedKey);
    }
}

TEST_F(KeyBindingsPageTest, AssignFromTheMenuCapturesAKeyAndFocusesTheList) {
    ScriptedKeyBindingsPage page;
    // The list has the focus when the page opens, so it is moved away first; otherwise the check
    // below would pass without the page doing anything.
    page.setFocus(page.leftButton());
    page.keys = {kNameless};
    page.menuChoice = KeyBindingsPage::kAssign;
    activateRow(page, kFreeAction);
    EXPECT_EQ(keyOf(kFreeAction), kNameless);
    EXPECT_EQ(page.focusedWidget(), page.listView());
    EXPECT_EQ(page.sourceCaption(), os::String(u"Buttons"));
}

// The order is that of the root's focus list, starting at 0 with the list, which also has the
// focus at first.
TEST_F(KeyBindingsPageTest, FocusGoesFromTheListToBackAndTheRightButton) {
    KeyBindingsPage page;
    ui::Widget* root = page.root();
    const std::vector<ui::Widget*> expected = {page.listView(), page.leftButton(), page.rightButton()};
    for (std::int32_t place = 0; place < 3; ++place)
        EXPECT_EQ(root->focusListIndexOf(expected[static_cast<std::size_t>(place)]), place) << place;
    EXPECT_EQ(page.focusedWidget(), page.listView());
}

TEST_F(KeyBindingsPageTest, TheRightButtonLeavesForTheMapAndBackJustCloses) {
    const struct Case {
        const char* what;
        bool right;
        std::int32_t answer;
    } cases[] = {
        {"right button", true, ui::StdDlg::kAccepted},
        {"Back", false, ui::StdDlg::kRejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyBindingsPage page;
        // Overwritten before the click, so that the value checked is the one the button left.
        page.answer = -1;
        clickOn(page, c.right ? page.rightButton() : page.leftButton());
        EXPECT_TRUE(page.closed);
        EXPECT_EQ(page.answer, c.answer);
    }
}

}  // namespace
}  // namespace screens
