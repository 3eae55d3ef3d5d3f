/*
 * Shows the friends as a filtered, sorted list and carries out what a tap on a row, on its privacy
 * button or on the two dialog buttons means in the current mode. The adapter copies what it needs
 * from the friends list into rows of its own; a new filter, a reported change or the return from
 * the details screen makes it throw these rows away and build new ones. The dialog addresses rows
 * by index, while check marks and calls to the services go by user id, which stays the same across
 * refills. In browse and pick mode the dialog is also the list's row listener and sees presses
 * before the row does.
 */
#include "screens/friends/people/FriendsLists.h"

#include <algorithm>

#include "base/collections/Vector.h"
#include "base/text/Locale.h"
#include "base/text/Translate.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/NamedImages.h"
#include "screens/friends/common/AvatarDrawing.h"
#include "screens/friends/common/DeviceOrder.h"
#include "screens/friends/common/FriendsTexts.h"
#include "screens/friends/common/PrivacySelector.h"
#include "screens/friends/people/FriendsUi.h"
#include "services/friends/avatars/AvatarImages.h"
#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/service/DevicePlaceNames.h"
#include "services/friends/service/FriendsService.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/CharIndex.h"
#include "ui/lists/ListView.h"
#include "ui/lists/ListWidget.h"

namespace screens {

namespace img = graphics::img;

namespace {

// The avatar pictures of the rows are the avatar store's normal size.
constexpr std::int32_t kRowAvatarSizeClass = 1;
constexpr std::int32_t kBackButtonKind = 1;
constexpr std::int32_t kMapButtonKind = 1;
constexpr std::int32_t kOkButtonKind = 2;

// The check mark of a chosen friend, beside the avatar.
class CheckMark final : public AvatarDecoration {
public:
    // Claims only half of the picture's width, while draw() uses all of it, leftwards from the
    // right edge. With a picture 40 wide, 20 are claimed and the box runs from x1 - 40 to x1.
    std::int32_t width() override { return ui::loadPicture(img::kDsFriendsSelect).naturalWidth / 2; }
    void draw(graphics::Canvas& canvas, const graphics::Rect& rect) override {
        const graphics::Picture picture = ui::loadPicture(img::kDsFriendsSelect);
        // Centred by height: in a row 60 high a picture of 40 starts 10 below the top.
        const std::int32_t top = rect.y0 + (rect.height() - picture.naturalHeight) / 2;
        const std::int32_t left = rect.x1 - picture.naturalWidth;
        ui::drawFrameBox(canvas,
                         graphics::Rect(left, top, left + picture.naturalWidth, top + picture.naturalHeight),
                         img::kDsFriendsSelect);
    }
};

const char16_t* captionOf(FriendsListDlg::Mode mode) {
    switch (mode) {
    case FriendsListDlg::Mode::kBrowse:
        return u"Orvalis.Friends";
    case FriendsListDlg::Mode::kSelect:
        return u"Select friends";
    // Pick and locate share this caption.
    default:
        return u"Select a friend";
    }
}

}  // namespace

// --- FriendRow ---------------------------------------------------------------------------------

os::String FriendRow::subtitle() const {
    // placeText is filled only for a row with a position, so without one there is nothing to show.
    if (!hasPosition()) return os::String();
    const os::String when = relativeTimeText(position.time, online);
    if (when.isEmpty()) return placeText;
    return when + u": " + placeText;
}

// Hidden has no case of its own: it and any unknown value get the closed picture, so a bad value
// from the service still gives a button. The result refers to a shared image and is not to be kept
// as a copy by the caller.
const graphics::ImageSpec& privacyButtonImage(std::int32_t privacy, bool pressed) {
    switch (privacy) {
    case services::kLocationExact:
        return pressed ? img::kPmFriendsListPrivacyOpenP : img::kPmFriendsListPrivacyOpen;
    case services::kLocationUndefined:
        return pressed ? img::kPmFriendsListPrivacyUndefinedP : img::kPmFriendsListPrivacyUndefined;
    case services::kLocationRough:
        return pressed ? img::kPmFriendsListPrivacyRoughP : img::kPmFriendsListPrivacyRough;
    default:
        return pressed ? img::kPmFriendsListPrivacyClosedP : img::kPmFriendsListPrivacyClosed;
    }
}

// For an offline device with a position, setting 1 gives false, setting 2 gives true if it is its
// owner's newest device or has no owner, and any other value, such as 0, gives true. The position
// is tested first because without one there is no point to show under any setting.
bool isDeviceShown(const services::Device& device, std::int32_t hideOffline) {
    if (device.position().kind == services::kNoPosition) return false;
    if (hideOffline == 1) return device.online() != 0;
    if (hideOffline == 2) {
        if (device.online() != 0 || device.owner() == nullptr) return true;
        return device.owner()->newestDevice() == device.id();
    }
    return true;
}

// --- FriendsListAdapter ------------------------------------------------------------------------

FriendsListAdapter::FriendsListAdapter(FriendsUi& friends, bool withChecks, bool cutRows)
    : friends_(friends), withChecks_(withChecks) {
    setEmptyText(os::tr(u"The list of friends is empty."));
    const graphics::ImageSpec& normal = cutRows ? img::kNpFriendsListPadCut : img::kNpFriendsListPad;
    const graphics::ImageSpec& pressed = cutRows ? img::kNpFriendsListPadCutP : img::kNpFriendsListPadP;
    // Backgrounds go in pairs: even numbers get the normal picture, odd ones the pressed picture.
    for (std::int32_t which = 0; which < kBackgroundCount; ++which)
        setBackground(which, which % 2 == 0 ? normal : pressed);
    // The matcher must be set up before the first refill, which runs each name through it. The
    // pattern is still empty here.
    matcher_.reset(pattern_, true);
    // Either service may be absent, so both are tested here and again in the destructor.
    if (services::FriendsListManager* list = friends_.service().friendsList()) list->addListener(this);
    if (services::OwnAccountManager* own = friends_.service().ownAccount()) own->addListener(this);
    refill(nullptr);
}

// Asks friends_ for the services again, so the FriendsUi must outlive the adapter. Leaving out a
// removal would let a service call a destroyed listener.
FriendsListAdapter::~FriendsListAdapter() {
    if (services::OwnAccountManager* own = friends_.service().ownAccount()) own->removeListener(this);
    if (services::FriendsListManager* list = friends_.service().friendsList()) list->removeListener(this);
}

void FriendsListAdapter::filter(const os::SearchPattern& pattern, ui::CharIndex& letters) {
    pattern_ = pattern;
    // Reset from the member and not from the parameter, so the matcher works on a pattern that
    // lives as long as it does.
    matcher_.reset(pattern_, true);
    refill(&letters);
}

// The list did not ask for this refill, so the letters go to its current output and it is told
// about the new results. Position, online and profile changes end up here too.
void FriendsListAdapter::onChanged() {
    refill(letterOutput());
    reportResults();
}

// Rebuilds the rows from nothing, in four steps: match and copy the friends, sort, put the letters
// in order, mend the selection. Pointers got from row() before the call are dangling after it.
// Without a friends list the result is simply no rows.
void FriendsListAdapter::refill(ui::CharIndex* letters) {
    if (letters != nullptr) letters->clear();
    rows_.clear();
    services::FriendsListManager* list = friends_.service().friendsList();
    if (list != nullptr) {
        services::DevicePlaceNames* places = friends_.service().placeNames();
        // The cursor holds the friends list's lock. It ends with this block, so sorting and
        // postChanged() run without the lock, on copied data only.
        std::unique_ptr<services::FriendsListCursor> cursor = list->createCursor();
        os::Vector<std::uint16_t> next;
        while (services::FriendUser* user = cursor->nextFriend()) {
            const os::String name = user->displayName();
            // One buffer serves all names, so it is emptied first; otherwise letters of the name
            // before would be added again.
            next.resize(0);
            const int matched = matcher_.matchText(name, 0, &next, nullptr);
            // Done before names that do not match are skipped. The same letter can come from
            // several names; sortUnique() below removes the repeats.
            if (letters != nullptr)
                for (std::uint32_t i = 0; i < next.size(); ++i)
                    letters->nextLetters.push_back(static_cast<char16_t>(next[i]));
            if (matched == 0) continue;
            auto row = std::make_unique<FriendRow>();
            row->userId = static_cast<std::int32_t>(user->id());
            row->name = name;
            row->online = user->online() != 0;
            row->privacy = user->privacy();
            row->avatarKey = user->avatarKey();
            // Without a primary device the position keeps its default kind, which hasPosition()
            // reports as none.
            if (const services::Device* device = primaryDevice(*user)) {
                row->position = device->position();
                if (places != nullptr && row->hasPosition()) row->placeText = places->placeName(*device);
            }
            rows_.push_back(std::move(row));
        }
    }
    const DeviceOrder order(DeviceOrder::kByName);
    // Stable, so friends the order holds to be equal stay as the cursor gave them and do not swap
    // places between refills.
    std::stable_sort(
        rows_.begin(), rows_.end(),
        [&order](const std::unique_ptr<FriendRow>& a, const std::unique_ptr<FriendRow>& b) {
            // A missing position is passed as null. The pointers lead into the rows and are used
            // only during the comparison.
            const DeviceOrderEntry first{a->name, a->hasPosition() ? &a->position : nullptr, a->online};
            const DeviceOrderEntry second{b->name, b->hasPosition() ? &b->position : nullptr, b->online};
            return order.before(first, second);
        });
    if (letters != nullptr) letters->sortUnique();
    // The selection is an index. With row 5 selected and 3 rows left it goes to row 0, with no
    // rows left to -1; a smaller index stays as it is.
    if (selectedRow_ >= count()) selectedRow_ = count() > 0 ? 0 : -1;
    postChanged();
}

FriendRow* FriendsListAdapter::row(std::int32_t index) {
    // Callers rely on null for an index from a command or from a selection of -1.
    if (index < 0 || index >= count()) return nullptr;
    return rows_[static_cast<std::size_t>(index)].get();
}

bool FriendsListAdapter::isChecked(std::int32_t userId) const {
    const std::uint8_t* flag = checks_.find(static_cast<std::uint32_t>(userId));
    return flag != nullptr && *flag != 0;
}

// A cleared mark stays in the map as 0 and is not removed, so a user id has three states: absent,
// 0 and 1. Tapping a friend three times gives 1, 0, 1.
void FriendsListAdapter::toggleCheck(std::int32_t userId) {
    const auto key = static_cast<std::uint32_t>(userId);
    if (std::uint8_t* flag = checks_.find(key)) {
        *flag = *flag != 0 ? 0 : 1;
    } else {
        checks_.insert(key, 1);
    }
    postChanged();
}

std::vector<std::int32_t> FriendsListAdapter::checkedUsers() {
    std::vector<std::int32_t> out;
    os::HashMap<std::uint32_t, std::uint8_t>::Iterator walk(checks_);
    // Entries with 0 were marked once and cleared again, so being in the map is not enough.
    while (std::uint8_t* flag = walk.next())
        if (*flag != 0) out.push_back(static_cast<std::int32_t>(walk.key()));
    return out;
}

// Serves both measuring and drawing, and copes with a current row that does not exist by passing
// an empty name and no picture.
void FriendsListAdapter::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const FriendRow* shown = row(currentRow());
    graphics::ImageSpec picture;
    // Key 0 means no avatar; the picture then stays empty and drawAvatarRow gets it that way.
    if (shown != nullptr && shown->avatarKey != 0 && friends_.avatars() != nullptr)
        services::requestAvatarImage(picture, shown->avatarKey, kRowAvatarSizeClass, *friends_.avatars());
    // Lives on the stack because the decoration is needed only for the call below.
    CheckMark check;
    AvatarDecoration* decoration =
        shown != nullptr && withChecks_ && isChecked(shown->userId) ? &check : nullptr;
    // The subtitle is made only for a row that is drawn, not measured.
    const bool drawn = shown != nullptr && !measureOnly && canvas != nullptr;
    drawAvatarRow(*this, canvas, rect, measureOnly, shown != nullptr, picture,
                  shown != nullptr && shown->online, decoration,
                  shown != nullptr ? shown->name : os::String(), drawn ? shown->subtitle() : os::String());
}

// --- FriendsListDlg ----------------------------------------------------------------------------

FriendsListDlg::FriendsListDlg(FriendsUi& friends, Mode mode)
    : FriendsDlg(friends.service(), os::TrText{captionOf(mode), nullptr}), friends_(friends), mode_(mode) {
    // One condition decides both the cut row background and, further down, who draws and handles
    // the buttons. The two have to agree, or a row would keep room for a button that is not there.
    const bool privacyButtons = mode == Mode::kBrowse || mode == Mode::kPick;
    adapter_ = std::make_unique<FriendsListAdapter>(friends_, mode == Mode::kSelect, privacyButtons);
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    // Created without a parent and put into the grid below. The list keeps a plain pointer to the
    // adapter, which is why the adapter is made first.
    list_ = new ui::FilteredListWidget(nullptr, adapter_.get(), os::Locale::instance().langId(), false);
    list_->setFlags(ui::Widget::kFillBoth);
    grid->addWidget(list_, 0, 0);
    // The picker shows which friend "Ok" takes.
    if (mode == Mode::kPick) list_->listView()->setHighlight(true);
    if (privacyButtons) {
        // The decorator draws the buttons, the row listener takes their presses. In locate and
        // select mode neither is set and a tap goes to the row alone.
        adapter_->setDecorator(this);
        list_->listView()->setRowListener(this);
    }
    leftButton_ = addLeftButton(kBackButtonKind, os::tr(u"Back"));
    const bool ok = mode == Mode::kPick || mode == Mode::kSelect;
    rightButton_ = addRightButton(ok ? kOkButtonKind : kMapButtonKind, ok ? os::tr(u"Ok") : os::tr(u"Map"));
    setFocusOrder(list_, 0);
    setFocusOrder(leftButton_, 1);
    setFocusOrder(rightButton_, 2);
    setFocus(leftButton_);
    // The filter field is ready for typing, with nothing typed yet.
    list_->setSearchText(os::String(), nullptr);
}

FriendsListDlg::~FriendsListDlg() {
    // The list draws from the adapter, which goes before the dialog's tree.
    if (list_ != nullptr && list_->listView() != nullptr) list_->listView()->setRowListener(nullptr);
    // Deleted by hand, ahead of the other widgets, so that no widget is left pointing to the
    // adapter when that is destroyed two lines on.
    delete list_;
    list_ = nullptr;
    adapter_.reset();
}

// Gives -1 if the selection is outside the present rows, which pressRight takes as nothing chosen.
std::int32_t FriendsListDlg::currentRow() const {
    const std::int32_t row = adapter_->selectedRow();
    return row >= 0 && row < adapter_->count() ? row : -1;
}

void FriendsListDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    FriendsDlg::onWidgetCommand(widget, command);
    // The base class handles the command first and may close the dialog; a closed one must not
    // open another screen.
    if (closed) return;
    // A click ends here even when it came from neither button, so it is never taken for a row.
    if (command.id == ui::ClickableImage::kClickCommand && widget != nullptr) {
        if (widget == leftButton_) {
            reject();
        } else if (widget == rightButton_) {
            pressRight();
        }
        return;
    }
    // The value is the row index; activateRow ignores one outside the rows.
    if (command.id == ui::ListView::kActivateCommand) activateRow(static_cast<std::int32_t>(command.value));
}

void FriendsListDlg::pressRight() {
    switch (mode_) {
    case Mode::kBrowse:
    case Mode::kLocate:
        closeWith(kAccepted, kCloseOrdinary);
        break;
    // The result is stored before closing, so the caller can read it afterwards. Without a current
    // row the screen still closes as accepted, with nothingChosen() true and user id 0.
    case Mode::kPick: {
        const FriendRow* chosen = adapter_->row(currentRow());
        nothingChosen_ = chosen == nullptr;
        chosenUserId_ = chosen != nullptr ? chosen->userId : 0;
        closeWith(kAccepted, kCloseAccepted);
        break;
    }
    case Mode::kSelect:
        closeWith(kAccepted, kCloseAccepted);
        break;
    }
}

void FriendsListDlg::activateRow(std::int32_t index) {
    const FriendRow* chosen = adapter_->row(index);
    if (chosen == nullptr) return;
    switch (mode_) {
    case Mode::kBrowse: {
        const FriendsClose child = friends_.showUserDetails(chosen->userId);
        // When followChild returns true the handling ends here and the rows are left alone.
        // Otherwise they are rebuilt, as the friend may have been changed on the details screen.
        if (followChild(child.answer, child.code)) return;
        adapter_->refill(adapter_->letterOutput());
        break;
    }
    case Mode::kPick:
        // pressRight takes the friend from the selection, not from an argument, so the tapped row
        // has to be selected first.
        adapter_->setSelectedRow(index);
        pressRight();
        break;
    case Mode::kLocate:
        locate(index);
        break;
    case Mode::kSelect:
        adapter_->toggleCheck(chosen->userId);
        break;
    }
}

void FriendsListDlg::choosePrivacy(std::int32_t index) {
    FriendRow* chosen = adapter_->row(index);
    if (chosen == nullptr) return;
    PrivacyChoice choice(chosen->name);
    // False means no mode was picked: neither the row nor the friends list is touched.
    if (!PrivacySelector::run(choice)) return;
    // The menu ran modally: the rows may have been refilled meanwhile.
    const std::int32_t userId = chosen->userId;
    for (const std::unique_ptr<FriendRow>& row : adapter_->rows())
        if (row->userId == userId) row->privacy = choice.privacy();
    if (services::FriendsListManager* list = friends_.service().friendsList()) {
        services::PrivacyEntry entry;
        entry.id = userId;
        entry.privacy = static_cast<std::uint8_t>(choice.privacy());
        list->setPrivacy({entry});
    }
    // The mode was written straight into the row without a refill, so the list has to be told to
    // draw the new button.
    adapter_->postChanged();
}

// Counts the friend's devices that may be shown and chooses by the number: none gives a warning,
// one its card, more the device list. With three devices of which the setting hides two, the card
// of the third opens directly.
void FriendsListDlg::locate(std::int32_t index) {
    const FriendRow* chosen = adapter_->row(index);
    if (chosen == nullptr) return;
    // Id and name are copied because the boxes and screens below run after the lock is gone and
    // may see the rows rebuilt.
    const std::int32_t userId = chosen->userId;
    const os::String name = chosen->name;
    std::int32_t shown = 0;
    std::uint64_t firstDevice = services::kNoDevice;
    os::Point firstPoint;
    if (services::FriendsListManager* list = friends_.service().friendsList()) {
        const std::int32_t hideOffline = settings::Settings::instance().FriendsHideOffline.get();
        // The cursor holds the friends list's lock: it goes before any box
        // or screen runs.
        std::unique_ptr<services::FriendsListCursor> cursor = list->createCursor();
        // A friend who has left the list since the last refill is not found; shown stays 0 and the
        // warning appears.
        if (const services::FriendUser* user = cursor->findFriend(static_cast<std::uint32_t>(userId))) {
            for (const services::Device* device : user->devices()) {
                if (!isDeviceShown(*device, hideOffline)) continue;
                // Only the first device is remembered, as its id and point are used just when it
                // is the only one.
                if (shown++ == 0) {
                    firstDevice = device->id();
                    firstPoint = device->position().point;
                }
            }
        }
    }
    if (shown == 0) {
        ui::showWarningBox(os::tr(u"Position of %ls is unknown.").c_str(), name);
    } else if (shown == 1) {
        friends_.showDeviceCard(firstDevice, name, firstPoint);
    } else {
        const FriendsClose child = friends_.showDevices(userId, name, false);
        if (followChild(child.answer, child.code)) return;
        // An answer other than 0 from the device list closes the locator as well; with 0 it stays
        // open for another choice.
        if (child.answer != 0) closeWith(kAccepted, kCloseOrdinary);
    }
}

// --- the privacy buttons ------------------------------------------------------------------------

void FriendsListDlg::onPaintStart(std::int32_t row) { buttons_.startDrawing(row); }

// The index goes along with the drawing so that buttons_ can note where this row's button is;
// presses, clicks and privacyButtonOf() are answered from that. The pressed picture is used only
// for the row whose button is held down.
void FriendsListDlg::drawTrailing(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const FriendRow* shown = adapter_->row(adapter_->currentIndex());
    if (shown == nullptr) return;
    const std::int32_t index = adapter_->currentIndex();
    buttons_.drawAtEnd(canvas, rect, privacyButtonImage(shown->privacy, index == buttons_.pressed()), index,
                       measureOnly);
}

graphics::Rect FriendsListDlg::privacyButtonOf(std::int32_t row) const { return buttons_.of(row); }

// True keeps the press from the row, so it is not selected; false lets the list handle it as
// usual. The redraw shows the button pressed.
bool FriendsListDlg::onPress(std::int32_t row, ui::UIEvent& event) {
    // The button is pressed, not the row: the row stays as it was.
    if (!buttons_.press(row, event.position())) return false;
    adapter_->postChanged();
    return true;
}

// Redraws only if a button was held, and returns false so that the list goes on with the release
// and a click can still follow.
bool FriendsListDlg::onRelease(std::int32_t, ui::UIEvent&) {
    if (buttons_.release()) adapter_->postChanged();
    return false;
}

// Tests the point again, so a click elsewhere on the row returns false and becomes an ordinary
// choice of the row. On the button, true prevents the details or the pick that would otherwise
// follow the menu.
bool FriendsListDlg::onClick(std::int32_t row, ui::UIEvent& event) {
    if (!buttons_.hit(row, event.position())) return false;
    choosePrivacy(row);
    return true;
}

}  // namespace screens
