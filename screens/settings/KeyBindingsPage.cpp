/*
 * Lists the program's actions with the key each one has, and lets the user change them. The
 * adapter draws a row from the global tables ui::actionBindings and ui::keyList; row numbers and
 * action numbers are the same. Activating a row opens a popup menu, whose command comes back to
 * the page while the menu runs and is applied to the row kept in menuAction_. Each edit changes
 * ui::actionBindings directly and ends in changed(), which saves the table and refreshes the list.
 */
#include "screens/settings/KeyBindingsPage.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextLayout.h"
#include "graphics/text/TextTypes.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/KeyBindings.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListView.h"
#include "ui/menus/MenuGrid.h"

namespace screens {

namespace img = graphics::img;

namespace {

// Answers null for a number outside the table, such as the -1 that menuAction_ holds between
// menus, so callers test the result instead of the range.
ui::ActionBinding* bindingOf(std::int32_t action) {
    if (action < 0 || action >= ui::kActionCount) return nullptr;
    return &ui::actionBindings[static_cast<std::size_t>(action)];
}

// Without an image cache the reference is empty, and the row is then laid out as if the key cap
// had no size.
os::RefPtr<graphics::SharedImage> imageOf(const graphics::ImageSpec& picture) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    return cache != nullptr ? cache->get(picture, 1) : os::RefPtr<graphics::SharedImage>();
}

std::int32_t textWidth(graphics::Font& font, const os::String& text) {
    return font.measureRun(text.c_str(), static_cast<std::int32_t>(text.length())).width;
}

}  // namespace

// --- KeyBindingListAdapter ---------------------------------------------------------------------

KeyBindingListAdapter::KeyBindingListAdapter() : ListAdapter(false) {
    fixedPicture_ = ui::loadPicture(img::kNpKeyBindingListItem);
}

KeyBindingListAdapter::~KeyBindingListAdapter() = default;

// An action without a name gets a placeholder, and the text is cut to kCaptionLength after that,
// so the limit holds for the placeholder as well.
os::String KeyBindingListAdapter::caption(std::int32_t action) {
    os::String name = ui::KeyBindings::actionName(action);
    if (name.isEmpty()) name = os::tr(u"<Description is not defined>");
    if (name.length() > kCaptionLength) name = name.substr(0, kCaptionLength);
    return name;
}

// Prefers the key's name and falls back on the code of its first entry in hexadecimal: 27 gives
// "0x1b". No key, an index past the list or a nameless key without entries gives an empty text,
// and the cap stays blank.
os::String KeyBindingListAdapter::keyLabel(std::int32_t action) {
    const ui::ActionBinding* binding = bindingOf(action);
    if (binding == nullptr || binding->keyIndex < 0) return os::String();
    // Negative indexes have to be gone before this cast, which would turn -1 into a huge number.
    const auto key = static_cast<std::uint32_t>(binding->keyIndex);
    if (key >= ui::keyList.size()) return os::String();
    const ui::KeyRecord& record = ui::keyList[key];
    if (!record.name.isEmpty()) return record.name;
    if (record.entries.isEmpty()) return os::String();
    return os::String::format(u"0x%x", record.entries[0].code);
}

// An action whose "marked" is zero is fixed: its row opens no menu and its key cannot be taken by
// another action.
bool KeyBindingListAdapter::isEditable(std::int32_t action) {
    const ui::ActionBinding* binding = bindingOf(action);
    return binding != nullptr && binding->marked != 0;
}

std::int32_t KeyBindingListAdapter::count() { return ui::kActionCount; }

// The adapter keeps this picture itself, so it has to load it again beside what the base class
// reloads.
void KeyBindingListAdapter::onSkinChanged() {
    ListAdapter::onSkinChanged();
    fixedPicture_ = ui::loadPicture(img::kNpKeyBindingListItem);
}

// The picture of fixed actions applies in row state 0 alone; in any other state such a row looks
// like the rest.
bool KeyBindingListAdapter::onFixedPicture() { return rowState() == 0 && !isEditable(currentIndex()); }

// Makes the same choice as drawBackground, so the text colours come from the picture that lies
// behind them.
const graphics::Picture& KeyBindingListAdapter::rowPicture() {
    return onFixedPicture() ? fixedPicture_ : currentBackground();
}

void KeyBindingListAdapter::drawBackground(graphics::Canvas& canvas, graphics::Rect& rect) {
    if (!onFixedPicture()) {
        ListAdapter::drawBackground(canvas, rect);
        return;
    }
    ui::drawFrameBox(canvas, rect, img::kNpKeyBindingListItem);
    // The caller's rectangle shrinks to the inside of the frame, so the content that follows stays
    // clear of the border.
    rect = ui::Frame::innerRect(fixedPicture_, rect, 0);
}

// Serves both measuring and drawing. Measuring changes just the bottom of the rectangle: a cap 30
// high beside a font 20 high makes the row 30 high. Drawing puts the cap on the left, the key's
// name on it and the action's caption to the right.
void KeyBindingListAdapter::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const std::int32_t action = currentIndex();
    const os::RefPtr<graphics::SharedImage> cap =
        imageOf(isEditable(action) ? img::kSmBlankKey : img::kSmBlankKeyD);
    const graphics::Point capSize = cap ? cap->size() : graphics::Point{0, 0};
    if (measureOnly || canvas == nullptr) {
        rect.y1 = rect.y0 + std::max(capSize.y, ui::skinFontHeight(kCaptionFont));
        return;
    }
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    if (!skin) return;
    const std::int32_t margin = skin->textPadding();
    const graphics::Picture& picture = rowPicture();
    const graphics::Color textColour = picture.colours[0];
    const graphics::Color secondColour = picture.colours[1];
    graphics::TextLayout layout(1);

    // Centres the cap in the row: a cap 30 high in a row of 40 starts 5 below the top.
    const std::int32_t capY = rect.y0 + (rect.height() - capSize.y) / 2;
    if (cap) canvas->drawImage(*cap, {rect.x0, capY}, 255, 1);

    const os::String label = keyLabel(action);
    if (!label.isEmpty()) {
        // The first font in which the name fits the cap; the last one tried
        // when none does.
        graphics::Font* font = nullptr;
        // The order of kKeyFonts is the order of preference. A font the skin lacks is skipped, and
        // with none at all the label is left out.
        for (const std::int32_t index : kKeyFonts) {
            graphics::Font* candidate = skin->font(index);
            if (candidate == nullptr) continue;
            font = candidate;
            // A margin is kept free on both sides: a cap 40 wide with a margin of 4 leaves 32 for
            // the name.
            if (textWidth(*font, label) <= capSize.x - 2 * margin) break;
        }
        if (font != nullptr) {
            const std::uint32_t flags =
                graphics::kTextCenter | graphics::kTextMiddle | graphics::kTextSingleLine;
            const graphics::Rect capRect(rect.x0 + margin, capY, rect.x0 + margin + capSize.x,
                                         capY + capSize.y);
            const graphics::Rect shadow(capRect.x0 + 1, capRect.y0 + 1, capRect.x1 + 1, capRect.y1 + 1);
            // The shadow, one pixel down and to the right, must be drawn first so that the label
            // covers it.
            layout.drawOnCanvas(*canvas, shadow, *font, secondColour, 0, 0, graphics::TextRange(label),
                                flags);
            layout.drawOnCanvas(*canvas, capRect, *font, textColour, 0, 0, graphics::TextRange(label), flags);
        }
    }

    if (graphics::Font* font = skin->font(kCaptionFont)) {
        // With a cap 40 wide and a margin of 4 the caption starts 40 + 16 = 56 from the row's left
        // edge.
        const graphics::Rect box(rect.x0 + capSize.x + 4 * margin, rect.y0, rect.x1, rect.y1);
        const os::String text = caption(action);
        layout.drawOnCanvas(*canvas, box, *font, textColour, 0, 0, graphics::TextRange(text),
                            graphics::kTextMiddle | graphics::kTextSingleLine);
    }
}

// --- KeyBindingsPage ---------------------------------------------------------------------------

KeyBindingsPage::KeyBindingsPage()
    : ListPageDlg({u"Buttons", nullptr}), adapter_(std::make_unique<KeyBindingListAdapter>()) {
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    // The view gets a plain pointer; adapter_ keeps the ownership and has to outlive the view.
    list_ = new ui::ListView(nullptr, adapter_.get(), true, false);
    list_->setFlags(ui::Widget::kFillBoth);
    grid->addWidget(list_, 0, 0);

    setButtonBar(false, false);
    leftButton_ = addLeftButton(kLeftKind, os::String());
    rightButton_ = addRightButton(kRightKind, os::String());
    setFocusOrder(list_, 0);
    setFocusOrder(leftButton_, 1);
    setFocusOrder(rightButton_, 2);
    setFocus(list_);
}

KeyBindingsPage::~KeyBindingsPage() {
    // The view listens to the adapter, which dies before the dialog's tree.
    delete list_;
    list_ = nullptr;
}

// Blocks until the page closes. The flag is optional and is cleared first, so it is also set when
// there is no application to run on; it turns true when the right button closed the page.
void KeyBindingsPage::run(bool* leftToMap) {
    if (leftToMap != nullptr) *leftToMap = false;
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    KeyBindingsPage page;
    application->runModal(&page);
    if (leftToMap != nullptr) *leftToMap = page.answer == kAccepted;
}

ui::ListView* KeyBindingsPage::listView() { return list_; }

void KeyBindingsPage::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ListPageDlg::onWidgetCommand(widget, command);
    // The list's row command carries the row, not the sender.
    if (command.id == ui::ListView::kActivateCommand) {
        // The row can be used as an action number because count() is the size of the action table.
        openActionMenu(static_cast<std::int32_t>(command.value));
        return;
    }
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == rightButton_) {
        // run() reads this answer to tell leaving for the map from going back.
        answer = kAccepted;
        closed = true;
        result = 0;
    } else if (widget == leftButton_) {
        reject();
    }
}

// Greys out what would change nothing: Restore when the action already has its default key, Delete
// when it has none. An action whose default is no key, and which has none now, shows both greyed.
void KeyBindingsPage::fillActionMenu(ui::MenuGrid& menu, std::int32_t action) {
    const ui::ActionBinding* binding = bindingOf(action);
    if (binding == nullptr) return;
    const bool hasDefault =
        binding->keyIndex == ui::defaultBindings[static_cast<std::size_t>(action)].keyIndex;
    const bool hasNoKey = binding->keyIndex == -1;
    menu.addItem(os::tr(u"Assign"), img::kSmKeySet, img::kSmKeySetP, img::kSmKeySet, kAssign, false);
    menu.addItem(os::tr(u"Restore"), hasDefault ? img::kSmKeyResetD : img::kSmKeyReset, img::kSmKeyResetP,
                 img::kSmKeyResetD, kRestore, hasDefault);
    menu.addItem(os::tr(u"Delete"), hasNoKey ? img::kSmKeyDelD : img::kSmKeyDel, img::kSmKeyDelP,
                 img::kSmKeyDelD, kDelete, hasNoKey);
    menu.addItem(os::tr(u"Restore all"), img::kSmKeyResetAll, img::kSmKeyResetAllP, img::kSmKeyResetAll,
                 kRestoreAll, false);
}

void KeyBindingsPage::openActionMenu(std::int32_t row) {
    if (!KeyBindingListAdapter::isEditable(row)) return;
    // Menu id 0 is also the grid's back command: Cancel sends nothing.
    ui::PopupMenuDlg menu(this, {u"Select action", nullptr}, std::uint16_t{0}, false);
    fillActionMenu(*menu.menu(), row);
    // The menu's command carries just its id, so the row must be noted before the menu runs; it is
    // cleared when the run is over.
    menuAction_ = row;
    runActionMenu(menu);
    menuAction_ = -1;
}

// Called while the menu is still running; it is told to close whatever the command was.
void KeyBindingsPage::onMenuCommand(std::uint16_t commandId, bool& closeMenu) {
    closeMenu = true;
    const std::int32_t action = menuAction_;
    switch (commandId) {
    case kAssign:
        assignKey(action);
        // Asking for a key may have moved the focus. The update is requested here too, as a
        // cancelled capture never gets to changed().
        setFocus(list_);
        ui::DialogServices::requestUpdate();
        break;
    case kRestore:
        restoreKey(action);
        break;
    case kDelete:
        deleteKey(action);
        break;
    case kRestoreAll:
        restoreAllKeys();
        break;
    default:
        break;
    }
}

// Asks for keys until one can be used or the user gives up. A free key, or the one the action
// already has, is taken at once; a key of another editable action needs a yes, and a no asks for a
// new key. Giving up leaves both actions as they were.
void KeyBindingsPage::assignKey(std::int32_t action) {
    ui::ActionBinding* binding = bindingOf(action);
    if (binding == nullptr || binding->marked == 0) return;
    std::int32_t key = -1;
    for (;;) {
        key = captureKey();
        if (key < 0) return;
        const std::int32_t holder = ui::KeyBindings::actionForKey(key);
        if (holder < 0 || holder == action) break;
        // A fixed action keeps its key: the user is asked for another one.
        if (!KeyBindingListAdapter::isEditable(holder)) continue;
        if (confirmTakeOver()) {
            // The former holder loses the key before the new one gets it, so the two do not share
            // it. The pointer cannot be null, since isEditable(holder) was true.
            bindingOf(holder)->keyIndex = -1;
            break;
        }
    }
    binding->keyIndex = key;
    changed();
}

// Gives the default key back without a question: if the default is key 5 and another action holds
// 5, that action ends up with none.
void KeyBindingsPage::restoreKey(std::int32_t action) {
    ui::ActionBinding* binding = bindingOf(action);
    if (binding == nullptr) return;
    const std::int32_t key = ui::defaultBindings[static_cast<std::size_t>(action)].keyIndex;
    const std::int32_t holder = ui::KeyBindings::actionForKey(key);
    // The holder may be this very action, so clearing has to come before the assignment below.
    if (holder >= 0) bindingOf(holder)->keyIndex = -1;
    binding->keyIndex = key;
    changed();
}

// The action stays in the list with a blank cap; -1 stands for no key.
void KeyBindingsPage::deleteKey(std::int32_t action) {
    ui::ActionBinding* binding = bindingOf(action);
    if (binding == nullptr) return;
    binding->keyIndex = -1;
    changed();
}

// Copies the whole table, so a key moved between actions goes home without looking for holders one
// by one.
void KeyBindingsPage::restoreAllKeys() {
    ui::actionBindings = ui::defaultBindings;
    changed();
}

// The last step of every edit: without it the change would live in memory alone and the rows would
// show the old keys.
void KeyBindingsPage::changed() {
    ui::KeyBindings::save();
    adapter_->postChanged();
    ui::DialogServices::requestUpdate();
}

// A negative result means no key was chosen, which assignKey takes as giving up.
std::int32_t KeyBindingsPage::captureKey() { return ui::captureKey(); }

bool KeyBindingsPage::confirmTakeOver() {
    // The text goes in as an argument, so a percent sign in a translation is not read as a format.
    return ui::askYesNo(u"%ls", os::tr(u"This key is already responsible for another action. Continue?"));
}

// With no application the menu is not shown and no command follows, so the bindings stay as they
// are.
void KeyBindingsPage::runActionMenu(ui::PopupMenuDlg& menu) {
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&menu);
}

}  // namespace screens
