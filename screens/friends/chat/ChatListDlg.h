// The chat list "Orvalis.Talks": every conversation the chat service keeps,
// unread ones first, with the unread count in a badge; from it the user
// opens a conversation, starts a new one of any kind the service can carry
// now, and deletes conversations in edit mode.  In pick mode the same
// screen lets a caller choose a conversation.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/text/PatternMatcher.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "screens/friends/common/FriendsDlg.h"
#include "screens/friends/people/FriendsUi.h"
#include "services/friends/chat/ChatKey.h"
#include "services/friends/service/FriendsListManager.h"
#include "ui/lists/ListRowRenderer.h"
#include "ui/lists/SearchListModel.h"

namespace services {
class ChatService;
class Conversation;
}  // namespace services

namespace tracks {
class ContactNames;
}

namespace ui {
class FilteredListWidget;
class ImageButton;
}  // namespace ui

namespace screens {

// Runs the conversation dialog for the conversation modally and tells how
// it closed.
using OpenConversation = std::function<FriendsClose(services::Conversation& conversation)>;

// What the chat list works with; friends and chat outlive the screen.
struct ChatListContext {
    FriendsUi& friends;
    services::ChatService& chat;
    OpenConversation openConversation;
    // Display names of phone numbers; null: numbers stay as they are titled.
    tracks::ContactNames* contacts = nullptr;
};

// The unread badge's text: the count in decimal, cut to its first two
// digits and ".." when it has more than three.
os::String unreadBadgeText(std::int32_t count);

struct ChatListItem {
    services::Conversation* conversation = nullptr;
    os::String title;
    // The avatar of a private conversation (the default one when it has
    // none), the kind picture of an SMS one; groups have none.
    graphics::ImageSpec picture;
    bool hasPicture = false;
    bool online = false;
    bool available = false;
    // Deleted from this row; ignored until the next refill.
    bool removed = false;
};

// Unread first; then a valid last date before none; then the newer first.
bool chatListBefore(const ChatListItem& a, const ChatListItem& b);

class ChatListModel final : public ui::FilteredItemSource,
                            private services::FriendsListListener,
                            private services::FriendsServiceListener {
public:
    // Listens to the friends list and the friends service until destroyed.
    explicit ChatListModel(const ChatListContext& context);
    ~ChatListModel() override;
    ChatListModel(const ChatListModel&) = delete;
    ChatListModel& operator=(const ChatListModel&) = delete;

    void filter(const os::SearchPattern& pattern, ui::CharIndex& letters) override;
    std::int32_t count() override { return static_cast<std::int32_t>(items_.size()); }
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    void drawBackground(graphics::Canvas& canvas, graphics::Rect& rect) override;

    // Rebuilds the items from the chat service under the filter, sorted,
    // and makes the conversation that was current (when it was available)
    // current again; the letters that can follow go to the letter output.
    void refill() { refillInto(letterOutput()); }
    // Null outside the items and for removed ones.
    ChatListItem* item(std::int32_t row);
    const std::vector<ChatListItem>& items() const { return items_; }
    // The row of the first item whose key equals key; -1 for none.
    std::int32_t rowOf(const services::ChatKey& key) const;
    std::int32_t currentRow();

private:
    void onChanged() override { refillAndReport(); }
    void onPositionsChanged() override { refillAndReport(); }
    void onStateChanged(std::int32_t) override { refillAndReport(); }
    void refillAndReport();
    void refillInto(ui::CharIndex* letters);
    void drawBadge(graphics::Canvas& canvas, graphics::Rect& rect, const ChatListItem& item, bool current);

    ChatListContext context_;
    os::SearchPattern pattern_;
    os::PatternMatcher matcher_;
    std::vector<ChatListItem> items_;
};

class ChatListDlg : public FriendsDlg {
public:
    // The menu items of "Create new chat", by conversation kind.
    static constexpr std::int32_t kCreateSms = 1;
    static constexpr std::int32_t kCreateFriends = 2;
    static constexpr std::int32_t kCreateGroups = 3;

    ChatListDlg(const ChatListContext& context, bool pickMode);
    ~ChatListDlg() override;

    // The screen in normal mode, run modally.
    static void open(const ChatListContext& context);
    // The screen in pick mode: the conversation current when it closed
    // accepted, else null.
    static services::Conversation* pickChat(const ChatListContext& context);

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // Command 51 (the conversations changed) refills the list.
    bool onCommand(std::int32_t id, std::intptr_t value) override;
    // No longer the active window: the pending notifications are cleared.
    void suspend() override;

    // "Create new chat".
    void createChat();
    // What activating a row does: picks it in pick mode, else opens it.
    void activateRow(std::int32_t row);
    // The delete marker of a row (edit mode).
    void deleteRow(std::int32_t row);
    void toggleEditMode();
    // "Map" in pick mode: nothing picked, back to the map.
    void pressMap();

    bool pickMode() const { return pickMode_; }
    bool editMode() const { return editMode_; }
    ChatListModel& model() const { return *model_; }
    ui::FilteredListWidget* list() const { return list_; }
    ui::ImageButton* backButton() const { return backButton_; }
    // "Edit"/"Done" in normal mode, "Map" in pick mode.
    ui::ImageButton* rightButton() const { return rightButton_; }
    ui::ImageButton* createButton() const { return createButton_; }
    // Pick mode, after the screen closed accepted.
    services::Conversation* picked() const { return picked_; }

protected:
    // The kinds the user can start now, in menu order, asked of the chat
    // service.
    std::vector<std::int32_t> creatableItems();
    // "Select action" over the items; the chosen item, 0 for none.
    virtual std::int32_t chooseCreateItem(const std::vector<std::int32_t>& items);
    // The contacts screen: true with a contact's name and number.
    virtual bool pickContact(os::String& name, os::String& phone);
    // The friend picker: true with the friend's name and user id.
    virtual bool pickFriend(os::String& name, std::int32_t& userId);
    // The group picker: true with the group's name and id.
    virtual bool pickGroup(os::String& name, std::int32_t& groupId);

private:
    class DeleteMarkers;

    void openConversation(services::Conversation& conversation);
    void afterChange();
    void updateEditButton();

    ChatListContext context_;
    bool pickMode_;
    bool editMode_ = false;
    std::unique_ptr<ChatListModel> model_;
    std::unique_ptr<DeleteMarkers> markers_;
    ui::FilteredListWidget* list_ = nullptr;
    ui::ImageButton* backButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    ui::ImageButton* createButton_ = nullptr;
    services::Conversation* picked_ = nullptr;
};

}  // namespace screens
