/*
 * Lists the chats of the chat service, to open, create or delete them or, in pick mode, to hand
 * one back to the caller. ChatListModel builds its rows from the service, filters them, adds names
 * and pictures from friends and contacts, sorts and draws them. The dialog turns clicks, activated
 * rows and change notices into refills, new chats and closing. Rows hold plain pointers to
 * conversations, so a change in the service must be followed by a refill, and row numbers or item
 * pointers do not survive one. List, markers and model refer to each other and are taken down in
 * that order.
 */
#include "screens/friends/chat/ChatListDlg.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "base/collections/Vector.h"
#include "base/text/Locale.h"
#include "base/text/Translate.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "screens/friends/common/AvatarDrawing.h"
#include "screens/friends/groups/GroupsUi.h"
#include "screens/search/ContactsSearchDlg.h"
#include "search/textindex/IndexItems.h"
#include "services/friends/avatars/AvatarImages.h"
#include "services/friends/chat/ChatService.h"
#include "services/friends/chat/Conversation.h"
#include "services/friends/service/FriendsService.h"
#include "tracks/messages/ReceivedMessages.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Frame.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/CharIndex.h"
#include "ui/lists/ListView.h"
#include "ui/lists/ListWidget.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/MenuGrid.h"

namespace screens {

namespace img = graphics::img;

namespace {

constexpr std::int32_t kRowAvatarSizeClass = 1;
constexpr std::int32_t kBadgeFont = 2;
constexpr std::int32_t kBackButtonKind = 1;
constexpr std::int32_t kMapButtonKind = 1;
constexpr std::int32_t kEditButtonKind = 3;
constexpr std::int32_t kPlainButtonKind = 0;
// Does not matter for the handling: onWidgetCommand() recognises the button by its widget, not by
// this id.
constexpr std::int32_t kCreateCommand = -1;

// "Select action": the chosen menu item.
class CreateChoice final : public ui::MenuOwner {
public:
    // Any command ends the menu, including the back command, whose id 0 equals the initial value
    // of chosen.
    void onMenuCommand(std::uint16_t commandId, bool& closeMenu) override {
        closeMenu = true;
        chosen = commandId;
    }
    void onMenuOpened(ui::MenuDlg*) override {}
    void onMenuClosed(ui::MenuDlg*) override {}
    // 0 means that nothing was chosen, so no item that can be created may have the id 0.
    std::int32_t chosen = 0;
};

}  // namespace

// Keeps the badge short: 999 stays "999", while 1000 has four characters and becomes "10..", as
// does 10000. The result marks the count as large and cannot be read back as a number.
os::String unreadBadgeText(std::int32_t count) {
    os::String text = os::String::fromInt(count);
    if (text.length() > 3) text = text.substr(0, 2) + u"..";
    return text;
}

// Sorts chats with unread messages first, then dated ones before undated ones, then the newest
// first. Equal chats must give false in both directions, or the sort's result is undefined.
bool chatListBefore(const ChatListItem& a, const ChatListItem& b) {
    const bool unreadA = a.conversation->hasUnread();
    const bool unreadB = b.conversation->hasUnread();
    if (unreadA != unreadB) return unreadA;
    const os::DateTime& dateA = a.conversation->lastMessageDate();
    const os::DateTime& dateB = b.conversation->lastMessageDate();
    if (dateA.isValid() != dateB.isValid()) return dateA.isValid();
    // Both dates are invalid here, so the two count as equal and keep their order from the
    // service. It also keeps compare() from seeing an invalid date.
    if (!dateA.isValid()) return false;
    return os::DateTime::compare(dateA, dateB) > 0;
}

// --- ChatListModel -------------------------------------------------------------------------------

ChatListModel::ChatListModel(const ChatListContext& context) : context_(context) {
    setEmptyText(os::tr(u"The chat list is empty."));
    // Even slots get the plain pad and odd ones its P picture.
    for (std::int32_t which = 0; which < kBackgroundCount; ++which)
        setBackground(which, which % 2 == 0 ? img::kNpFriendsListPad : img::kNpFriendsListPadP);
    // Has to come before the first refill, which runs each title through the matcher.
    matcher_.reset(pattern_, true);
    // There may be no friends list, so the pointer is tested here and in the destructor. The
    // service itself is always listened to.
    if (services::FriendsListManager* list = context_.friends.service().friendsList())
        list->addListener(this);
    context_.friends.service().addListener(this);
    refill();
}

// Both were given a plain pointer to this model, so it must be withdrawn before the model goes.
ChatListModel::~ChatListModel() {
    context_.friends.service().removeListener(this);
    if (services::FriendsListManager* list = context_.friends.service().friendsList())
        list->removeListener(this);
}

// The pattern stays in the matcher, so later refills without letters, such as after a change
// notice, still show only what the search found. The letters that can follow the typed text are
// gathered during the refill itself.
void ChatListModel::filter(const os::SearchPattern& pattern, ui::CharIndex& letters) {
    pattern_ = pattern;
    matcher_.reset(pattern_, true);
    refillInto(&letters);
}

void ChatListModel::refillAndReport() {
    refill();
    reportResults();
}

// The selection can lie outside the rows, for example after the list got shorter; that counts as
// no row.
std::int32_t ChatListModel::currentRow() {
    const std::int32_t row = selectedRow();
    return row >= 0 && row < count() ? row : -1;
}

// A row marked removed answers like one that does not exist, so drawing, activating and deleting
// pass over it. The pointer leads into items_ and is invalid after the next refill.
ChatListItem* ChatListModel::item(std::int32_t row) {
    if (row < 0 || row >= count()) return nullptr;
    ChatListItem& found = items_[static_cast<std::size_t>(row)];
    return found.removed ? nullptr : &found;
}

// Looks by key, because sorting moves the rows. Gives -1 for a chat that the current search hides
// as well as for one that is gone.
std::int32_t ChatListModel::rowOf(const services::ChatKey& key) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (!items_[i].removed && items_[i].conversation->key() == key) return static_cast<std::int32_t>(i);
    return -1;
}

// Rebuilds all rows and keeps the selection on the same chat, not on the same row number. A chat
// at row 3 that receives a message may sort to row 0 and is still the selected one.
void ChatListModel::refillInto(ui::CharIndex* letters) {
    if (letters != nullptr) letters->clear();
    services::ChatService& chat = context_.chat;
    // Only an available row is looked for again: unavailable ones are not
    // re-selected.
    services::ChatKey remembered;
    if (const ChatListItem* current = item(currentRow()); current != nullptr && current->available)
        if (const services::Conversation* again = chat.find(current->conversation->key()))
            remembered = again->key();
    // Only now, since the remembered key was read through a pointer into these items.
    items_.clear();
    services::FriendsService& friends = context_.friends.service();
    // The chat's friends side carries private and group messages only
    // while the friends service is authorized.
    const bool authorized = chat.canSend(static_cast<std::int32_t>(services::ChatKey::kUser));
    services::FriendsListManager* list = friends.friendsList();
    std::unique_ptr<services::FriendsListCursor> cursor;
    os::Vector<std::uint16_t> next;
    for (std::size_t i = 0; i < chat.count(); ++i) {
        services::Conversation* conversation = chat.conversationAt(i);
        if (conversation == nullptr) continue;
        ChatListItem entry;
        entry.conversation = conversation;
        // The search runs on the conversation's own title. A contact's or friend's name found
        // further down replaces the shown title only after the match.
        entry.title = conversation->title();
        next.resize(0);
        // next receives the letters that could follow the pattern in this title. They are
        // collected before the test for no match, and duplicates from different titles are removed
        // after the loop.
        const int matched = matcher_.matchText(entry.title, 0, &next, nullptr);
        if (letters != nullptr)
            for (std::uint32_t k = 0; k < next.size(); ++k)
                letters->nextLetters.push_back(static_cast<char16_t>(next[k]));
        if (matched == 0) continue;
        const services::ChatKey& key = conversation->key();
        // SMS does not depend on the friends service, so those rows stay available without
        // authorization; user and group rows are then shown but greyed by their own background.
        entry.available = key.kind == services::ChatKey::kSms || authorized;
        if (key.kind == services::ChatKey::kSms) {
            entry.picture = img::kNpAvatarSms;
            entry.hasPicture = true;
            if (context_.contacts != nullptr) {
                const os::String name = context_.contacts->findByPhone(key.phone);
                // An unknown number gives an empty name, and the conversation's title stays.
                if (!name.isEmpty()) entry.title = name;
            }
        } else if (key.kind == services::ChatKey::kUser && list != nullptr) {
            // Made with the first user chat and then used for all of them, so a list without such
            // chats never takes the lock.
            if (!cursor) cursor = list->createCursor();
            // Someone who is no longer in the friends list is not found; the row then keeps the
            // conversation's title and has no avatar requested.
            if (const services::FriendUser* user = cursor->findFriend(static_cast<std::uint32_t>(key.id))) {
                entry.online = user->online() == 1;
                entry.title = user->displayName();
                if (user->avatarKey() != 0 && context_.friends.avatars() != nullptr)
                    services::requestAvatarImage(entry.picture, user->avatarKey(), kRowAvatarSizeClass,
                                                 *context_.friends.avatars());
            }
        }
        items_.push_back(std::move(entry));
    }
    // The cursor holds the friends list's lock: it goes before anything is posted.
    cursor.reset();
    // Stable, so chats that compare equal keep the order of the service and do not jump about
    // between refills. It must come before rowOf() below, which gives the sorted position.
    std::stable_sort(items_.begin(), items_.end(), chatListBefore);
    if (letters != nullptr) letters->sortUnique();
    // With nothing remembered the first row is taken, or -1 when there is none.
    setSelectedRow(remembered.kind == services::ChatKey::kNone ? (count() > 0 ? 0 : -1) : rowOf(remembered));
    // The remembered chat may have been filtered out, which makes rowOf() give -1; the first row
    // then takes its place.
    if (selectedRow() < 0 && count() > 0) setSelectedRow(0);
    postChanged();
}

void ChatListModel::drawBackground(graphics::Canvas& canvas, graphics::Rect& rect) {
    const ChatListItem* shown = item(currentIndex());
    // An empty slot is drawn like a normal row; only a chat that exists but is not available gets
    // the D pad.
    if (shown == nullptr || shown->available) {
        ui::ListAdapter::drawBackground(canvas, rect);
        return;
    }
    const graphics::Picture picture = ui::loadPicture(img::kNpFriendsListPadD);
    ui::drawFrameBox(canvas, rect, img::kNpFriendsListPadD);
    // Shrinks the caller's rect to the inside of the frame, so the content drawn next does not run
    // over its border.
    rect = ui::Frame::innerRect(picture, rect, 0);
}

// Draws the counter at the right edge and takes its width off rect, so the caller must draw the
// texts afterwards and with the same rect.
void ChatListModel::drawBadge(graphics::Canvas& canvas, graphics::Rect& rect, const ChatListItem& shown,
                              bool current) {
    const std::int32_t unread = shown.conversation->unreadCount();
    // Leaves rect as it is, so the texts of a chat without unread messages get the full width.
    if (unread == 0) return;
    const bool user = shown.conversation->key().kind == services::ChatKey::kUser;
    const graphics::ImageSpec& image =
        user ? (current ? img::kNpFriendChatCounterOffline : img::kNpFriendChatCounter)
             : img::kNpGroupChatCounter;
    const graphics::Picture picture = ui::loadPicture(image);
    const os::String text = unreadBadgeText(unread);
    std::int32_t textWidth = 0;
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    // Without a skin or font the text width stays 0 and the badge keeps the natural width of its
    // picture.
    if (graphics::Font* font = skin ? skin->font(kBadgeFont) : nullptr)
        textWidth = font->measureText(text.c_str(), static_cast<std::int32_t>(text.length()), true).width;
    const graphics::Rect natural(0, 0, picture.naturalWidth, picture.naturalHeight);
    const graphics::Rect inner = ui::Frame::innerRect(picture, natural, 0);
    // The frame's borders are the natural width less the inner one. With a picture 30 wide and 20
    // inside, a text of 14 needs 24 and the badge stays 30; a text of 28 needs 38 and stretches
    // it. The height is never stretched.
    const std::int32_t width = std::max(picture.naturalWidth, textWidth + natural.width() - inner.width());
    const std::int32_t top = rect.y0 + (rect.height() - picture.naturalHeight) / 2;
    const graphics::Rect at(rect.x1 - width, top, rect.x1, top + picture.naturalHeight);
    ui::drawFrameBox(canvas, at, image);
    ui::Frame::drawText(canvas, at, picture, text, kBadgeFont, nullptr);
    rect.x1 = at.x0;
}

// Serves both passes of the list. Measuring sets only rect.y1; drawing takes the height as given
// and centres the picture in it. The box is worked out the same way in both, so they agree on the
// size.
void ChatListModel::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const ChatListItem* shown = item(currentIndex());
    const bool user = shown != nullptr && shown->conversation->key().kind == services::ChatKey::kUser;
    graphics::Rect box(rect.x0, rect.y0, rect.x0, rect.y0);
    if (user) {
        // With a null canvas the call serves only to size box; the avatar is drawn by the second
        // call below.
        drawUserAvatar(nullptr, box, shown->picture, shown->online, nullptr, kAvatarRowLook);
    } else if (shown != nullptr && shown->hasPicture) {
        const graphics::Picture icon = ui::loadPicture(shown->picture);
        box.x1 = box.x0 + icon.naturalWidth;
        box.y1 = box.y0 + icon.naturalHeight;
    }
    const std::int32_t height = std::max(minContentHeight(), box.height());
    if (measureOnly || canvas == nullptr) {
        rect.y1 = rect.y0 + height;
        return;
    }
    // A row marked removed still got a height when measured, but nothing is drawn in it.
    if (shown == nullptr) return;
    // In a row 60 high a picture of 40 starts 10 below the top.
    const std::int32_t top = rect.y0 + (rect.height() - box.height()) / 2;
    graphics::Rect at(rect.x0, top, rect.x0 + box.width(), top + box.height());
    if (user) {
        drawUserAvatar(canvas, at, shown->picture, shown->online, nullptr, kAvatarRowLook);
    } else if (shown->hasPicture) {
        ui::drawFrameBox(*canvas, at, shown->picture);
    }
    graphics::Rect texts(at.x1, rect.y0, rect.x1, rect.y1);
    // Before the texts, because it cuts their rect. Only user chats have a different badge for the
    // selected row, hence the test for user.
    drawBadge(*canvas, texts, *shown, user && currentIndex() == selectedRow());
    // An unavailable chat shows its title but not its last message.
    drawTexts(*canvas, texts, shown->title,
              shown->available ? shown->conversation->lastMessageText() : os::String(), os::String());
}

// --- the delete markers of edit mode -------------------------------------------------------------

class ChatListDlg::DeleteMarkers final : public ui::ListRowRenderer {
public:
    DeleteMarkers(ChatListModel& model, ChatListDlg& dialog)
        : ui::ListRowRenderer(model, true), model_(model), dialog_(dialog) {
        // Starts without markers; toggleEditMode() turns them on and off.
        setActive(false);
    }

private:
    // Goes through the dialog, because the chat must also leave the chat service and the Edit
    // button may have to change.
    void deleteRow(std::int32_t row) override { dialog_.deleteRow(row); }
    void editRow(std::int32_t row) override {
        if (model_.item(row) != nullptr) setEditingRow(row);
    }

    ChatListModel& model_;
    ChatListDlg& dialog_;
};

// --- ChatListDlg ---------------------------------------------------------------------------------

ChatListDlg::ChatListDlg(const ChatListContext& context, bool pickMode)
    : FriendsDlg(context.friends.service(), os::TrText{u"Orvalis.Talks", nullptr}),
      context_(context),
      pickMode_(pickMode) {
    // The model comes first, since the markers and the list are both built on it.
    model_ = std::make_unique<ChatListModel>(context_);
    markers_ = std::make_unique<DeleteMarkers>(*model_, *this);
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    list_ = new ui::FilteredListWidget(nullptr, model_.get(), os::Locale::instance().langId(), false);
    list_->setFlags(ui::Widget::kFillBoth);
    grid->addWidget(list_, 0, 0);
    // The same object draws the markers as the model's decorator and hears the row presses as the
    // list's listener, so both have to be set.
    model_->setDecorator(markers_.get());
    list_->listView()->setRowListener(markers_.get());
    setButtonBar(false, false);
    backButton_ = addLeftButton(kBackButtonKind, os::tr(u"Back"));
    createButton_ = addDialogButton(os::tr(u"Create new chat"), img::kSmDialogButton, &img::kSmDialogButtonP,
                                    &img::kSmDialogButtonD, kCreateCommand);
    // Pick mode has Map in place of Edit, so there is no button there that leads to edit mode.
    if (pickMode_) {
        list_->listView()->setHighlight(true);
        rightButton_ = addRightButton(kMapButtonKind, os::tr(u"Map"));
    } else {
        rightButton_ = addRightButton(kEditButtonKind, os::tr(u"Edit"));
    }
    setFocusOrder(list_, 0);
    setFocusOrder(backButton_, 1);
    setFocusOrder(rightButton_, 2);
    setFocusOrder(createButton_, 3);
    setFocus(pickMode_ ? rightButton_ : backButton_);
    list_->setSearchText(os::String(), nullptr);
    // The model is already filled, so an empty list starts with Edit disabled.
    updateEditButton();
}

ChatListDlg::~ChatListDlg() {
    // The list draws from the model, which goes before the dialog's tree.
    if (list_ != nullptr && list_->listView() != nullptr) list_->listView()->setRowListener(nullptr);
    delete list_;
    list_ = nullptr;
    // The markers hold a reference to the model and therefore go before it. The explicit resets
    // keep this order whatever the order of the members.
    markers_.reset();
    model_.reset();
}

void ChatListDlg::open(const ChatListContext& context) {
    ChatListDlg dialog(context, false);
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&dialog);
}

services::Conversation* ChatListDlg::pickChat(const ChatListContext& context) {
    ChatListDlg dialog(context, true);
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&dialog);
    // The conversation comes from the chat service and not from the dialog, so the pointer may be
    // returned although the dialog ends here. Cancel and Map both give null.
    return dialog.answer == kAccepted ? dialog.picked() : nullptr;
}

void ChatListDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    FriendsDlg::onWidgetCommand(widget, command);
    // The base class may have closed the dialog while handling the command; acting on it again
    // could change the answer.
    if (closed) return;
    if (command.id == ui::ClickableImage::kClickCommand && widget != nullptr) {
        if (widget == backButton_) {
            reject();
        } else if (widget == rightButton_) {
            if (pickMode_) {
                pressMap();
            } else {
                toggleEditMode();
            }
        } else if (widget == createButton_) {
            createChat();
        }
        return;
    }
    // The command's value carries the row number.
    if (command.id == ui::ListView::kActivateCommand) activateRow(static_cast<std::int32_t>(command.value));
}

bool ChatListDlg::onCommand(std::int32_t id, std::intptr_t value) {
    // The rows are renewed before the base class sees the notice, which it still gets.
    if (id == services::ChatService::kConversationsChanged) afterChange();
    return FriendsDlg::onCommand(id, value);
}

void ChatListDlg::suspend() {
    context_.chat.clearNotifications();
    FriendsDlg::suspend();
}

// Rejected, so that pickChat() returns no chat; the close code is what sets this apart from Back.
void ChatListDlg::pressMap() { closeWith(kRejected, kCloseToMap); }

void ChatListDlg::afterChange() {
    model_->refill();
    // The selected chat may have moved to another row by sorting, so it is scrolled into view
    // again.
    if (list_ != nullptr && list_->listView() != nullptr) list_->listView()->ensureVisible();
    updateEditButton();
}

void ChatListDlg::updateEditButton() {
    // In pick mode the right button is Map, which stays usable with an empty list.
    if (!pickMode_ && rightButton_ != nullptr) rightButton_->setDisabled(model_->count() == 0);
}

// Edit mode can start only with at least one row, but it can always be left, also when the last
// row has just been deleted.
void ChatListDlg::toggleEditMode() {
    const bool on = !editMode_ && model_->count() > 0;
    if (on == editMode_) return;
    editMode_ = on;
    // Drops the selection, so no row looks selected while the markers are in use.
    if (on) model_->setSelectedRow(-1);
    markers_->setActive(on);
    markers_->setEditingRow(-1);
    if (on) {
        setButtonKind(rightButton_, kPlainButtonKind, os::tr(u"Done"));
    } else {
        setButtonKind(rightButton_, kEditButtonKind, os::tr(u"Edit"));
    }
    // The button has changed its kind and text, so the title row is laid out again.
    relayoutTitle();
    updateEditButton();
    model_->postChanged();
    ui::DialogServices::requestUpdate();
}

void ChatListDlg::deleteRow(std::int32_t row) {
    if (ChatListItem* doomed = model_->item(row)) {
        // A copy, because the conversation it is read from goes away with remove().
        const services::ChatKey key = doomed->conversation->key();
        // Set before remove(): from then on item() gives null for this row, so neither a redraw
        // nor the refill, which asks for the current row's key, reaches into the removed
        // conversation.
        doomed->removed = true;
        context_.chat.remove(key);
        model_->refill();
        // With no row left to delete, edit mode ends by itself and the button turns back into
        // Edit.
        if (model_->count() == 0 && editMode_) toggleEditMode();
    }
    updateEditButton();
}

void ChatListDlg::activateRow(std::int32_t row) {
    ChatListItem* chosen = model_->item(row);
    if (chosen == nullptr) return;
    model_->setSelectedRow(row);
    if (pickMode_) {
        // Read before closing; pickChat() takes it from picked() once the modal run is over.
        picked_ = chosen->conversation;
        closeWith(kAccepted, kCloseAccepted);
        return;
    }
    openConversation(*chosen->conversation);
}

void ChatListDlg::openConversation(services::Conversation& conversation) {
    if (context_.openConversation) {
        const FriendsClose child = context_.openConversation(conversation);
        // True means that this dialog goes along with how the chat was closed, so the list is not
        // renewed. Otherwise it stays, and the refresh below picks up what changed in the chat,
        // such as its unread count.
        if (followChild(child.answer, child.code)) return;
    }
    afterChange();
}

// Asks the service for each kind separately. The order here is the order in the menu.
std::vector<std::int32_t> ChatListDlg::creatableItems() {
    std::vector<std::int32_t> items;
    if (context_.chat.canSend(static_cast<std::int32_t>(services::ChatKey::kSms)))
        items.push_back(kCreateSms);
    if (context_.chat.canSend(static_cast<std::int32_t>(services::ChatKey::kUser)))
        items.push_back(kCreateFriends);
    if (context_.chat.canSend(static_cast<std::int32_t>(services::ChatKey::kGroup)))
        items.push_back(kCreateGroups);
    return items;
}

std::int32_t ChatListDlg::chooseCreateItem(const std::vector<std::int32_t>& items) {
    // Declared before the menu, so it outlives the menu that holds a pointer to it.
    CreateChoice choice;
    // Menu id 0 is also the grid's back command: Cancel chooses nothing.
    ui::PopupMenuDlg menu(&choice, {u"Select action", nullptr}, std::uint16_t{0}, false);
    for (const std::int32_t entry : items) {
        const auto id = static_cast<std::uint16_t>(entry);
        switch (entry) {
        case kCreateSms:
            menu.menu()->addItem(os::tr(u"Create SMS chat"), img::kPmFriendsNewTalkSms,
                                 img::kPmFriendsNewTalkSmsP, img::kPmFriendsNewTalkSms, id, false);
            break;
        case kCreateFriends:
            menu.menu()->addItem(os::tr(u"Create Orvalis.Friends chat"), img::kPmFriendsNewTalkFriends,
                                 img::kPmFriendsNewTalkFriendsP, img::kPmFriendsNewTalkFriends, id, false);
            break;
        default:
            menu.menu()->addItem(os::tr(u"Create Orvalis.Groups chat"), img::kPmFriendsNewTalkGroup,
                                 img::kPmFriendsNewTalkGroupP, img::kPmFriendsNewTalkGroup, id, false);
            break;
        }
    }
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&menu);
    // Still 0 when the menu was cancelled or there was no application to run it.
    return choice.chosen;
}

bool ChatListDlg::pickContact(os::String& name, os::String& phone) {
    // No contacts index ships: the screen finds nothing and answers what
    // the user typed.
    search::SearchQuery record;
    if (!runContactsSearch(os::String(), nullptr, record)) return false;
    phone = record.texts[4];
    name = ContactsListItem::displayName(record);
    // For a number typed by hand there may be no name, and the chat is then titled with the
    // number.
    if (name.isEmpty()) name = phone;
    return true;
}

bool ChatListDlg::pickFriend(os::String& name, std::int32_t& userId) {
    return context_.friends.pickFriend(name, userId);
}

bool ChatListDlg::pickGroup(os::String& name, std::int32_t& groupId) {
    GroupsUi* groups = context_.friends.groups();
    // Without a groups part this answers as if the user had cancelled.
    return groups != nullptr && groups->selectGroup(name, groupId);
}

void ChatListDlg::createChat() {
    const std::vector<std::int32_t> items = creatableItems();
    if (items.empty()) {
        ui::showErrorBox(os::tr(u"No message transport available right now!").c_str());
        return;
    }
    // With a single possible kind the menu would offer no choice and is left out.
    const std::int32_t chosen = items.size() == 1 ? items.front() : chooseCreateItem(items);
    services::Conversation* created = nullptr;
    os::String name;
    if (chosen == kCreateSms) {
        os::String phone;
        // An empty number is treated like a cancel, so no chat without a receiver is made.
        if (pickContact(name, phone) && !phone.isEmpty())
            created = context_.chat.getOrCreate(services::ChatKey::sms(phone), name);
    } else if (chosen == kCreateFriends) {
        std::int32_t userId = 0;
        if (pickFriend(name, userId))
            created = context_.chat.getOrCreate(services::ChatKey::user(userId), name);
    } else if (chosen == kCreateGroups) {
        std::int32_t groupId = 0;
        if (pickGroup(name, groupId))
            created = context_.chat.getOrCreate(services::ChatKey::group(groupId), name);
    }
    // Reached when the menu or a picker was cancelled as well; the list is still renewed, as it
    // may have changed behind those dialogs.
    if (created == nullptr) {
        afterChange();
        return;
    }
    if (pickMode_) {
        // The new chat has no row until the refill, so rowOf() would give -1 before it.
        model_->refill();
        const services::ChatKey key = created->key();
        model_->setSelectedRow(model_->rowOf(key));
        picked_ = created;
        closeWith(kAccepted, kCloseAccepted);
        return;
    }
    model_->refill();
    // Selected before it is opened, so the refill after coming back finds this chat as the current
    // one and stays on it.
    model_->setSelectedRow(model_->rowOf(created->key()));
    openConversation(*created);
}

}  // namespace screens
