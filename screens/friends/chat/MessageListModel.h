// The rows of a conversation's message list: the messages in display
// order, merged from the chat service and the conversation's history, each
// drawn as a speech bubble.  Messages that follow each other closely from
// one side form a run; the first row of a run carries a header (the date,
// and in group conversations the sender's picture and name).
//
// MessageListModel serves SMS and private conversations, its subclass
// GroupMessageListModel group conversations.  Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/collections/HashMap.h"
#include "base/datetime/DateTime.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/ImageSpec.h"
#include "screens/friends/chat/MessageListView.h"
#include "services/friends/chat/MessageHistory.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/GroupsManager.h"
#include "services/friends/service/UserDirectory.h"
#include "tracks/messages/MessageRecord.h"
#include "ui/lists/ListAdapter.h"

namespace services {
class ChatService;
class Conversation;
class GroupConversation;
}  // namespace services

namespace screens {

class FriendsUi;

using tracks::MessageRecord;

// --- Row rules ------------------------------------------------------------

// A run breaks when the next message comes more than this after the last.
inline constexpr std::int64_t kRunGapSeconds = 600;

// What decides whether a row starts a run.  sender is -1 where senders do
// not count (SMS and private conversations).
struct RunFacts {
    bool incoming = false;
    os::DateTime date;
    std::int32_t sender = -1;
};

// previous is null for row 0 (and for a row outside the list).  A row
// dated earlier than the previous one continues its run.
bool runStartsAt(const RunFacts* previous, const RunFacts& row);

// The frame of a bubble by its place in its run.
enum class BubbleShape : std::int32_t { kSingle, kFirst, kMiddle, kLast };
BubbleShape bubbleShapeOf(bool startsRun, bool nextStartsRun);

// The text colour sets of the row style.
enum class BubbleInk : std::int32_t { kNormal, kSending, kFailed };
// Being sent; failed or being deleted; all others.
BubbleInk bubbleInkOf(std::uint32_t flags);

// The plain model's bubble: 80 % of the row (truncated), incoming bubbles
// keep the row's left edge, outgoing ones its right edge.
graphics::Rect plainBubbleRect(const graphics::Rect& row, bool incoming);

// The lookup order: confirmed messages (request id -1) first, by id, then
// the others by request id.
bool lookupBefore(const MessageRecord& a, const MessageRecord& b);
// The display order: confirmed messages before unconfirmed ones, each group
// by date.
bool displayBefore(const MessageRecord& a, const MessageRecord& b);

// --- The plain model -------------------------------------------------------

class MessageListModel : public ui::ListAdapter, public MessageRowRenderer {
public:
    // The skin fonts: message text, header, the "Edited" label, the group
    // sender's name, and the line height rows are measured with.
    static constexpr std::int32_t kTextFont = 4;
    static constexpr std::int32_t kHeaderFont = 1;
    static constexpr std::int32_t kEditedFont = 58;
    static constexpr std::int32_t kSenderFont = 2;
    static constexpr std::int32_t kLineFont = 57;
    // Rows this close to the top ask the history for older messages.
    static constexpr std::int32_t kFetchRows = 10;

    // The 15 pictures: the three run header grounds, then the four shapes
    // (BubbleShape order), each incoming, outgoing and selected.
    static constexpr std::int32_t kPictureCount = 15;

    // conversation and chat outlive the model; the model keeps a reference
    // to history.
    MessageListModel(services::Conversation& conversation, os::RefPtr<services::MessageHistory> history,
                     services::ChatService& chat);
    ~MessageListModel() override;
    MessageListModel(const MessageListModel&) = delete;
    MessageListModel& operator=(const MessageListModel&) = delete;

    // --- ListAdapter --------------------------------------------------------
    std::int32_t count() override;
    // Rows up to kFetchRows fetch older messages.
    void setCurrent(std::int32_t row) override;
    std::int32_t drawCurrentRow(graphics::Canvas& canvas, const graphics::Rect& rect,
                                bool autoHeight) override;
    std::int32_t measureRow(std::int32_t width, std::int32_t x) override;
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    std::int32_t minContentHeight() override;
    void onSkinChanged() override;

    // --- MessageRowRenderer -------------------------------------------------
    std::int32_t senderAreaWidth(std::int32_t row, std::int32_t rowWidth) override;

    // --- The model's own overridable operations ----------------------------
    // Makes the row current for scrolling.
    virtual void setScrollTarget(std::int32_t row);
    // Messages added since the last reset dated at or before the reference
    // date: rows that appeared above the visible ones.
    virtual std::int32_t olderCount() { return olderCount_; }
    virtual void resetOlderCount() { olderCount_ = 0; }
    // The row's ground picture: incoming, outgoing, or the selected look for
    // the pressed or current row.
    virtual const graphics::Picture& rowBackground(std::int32_t row);
    // The frame picture of the row's bubble.
    virtual const graphics::Picture& bubbleFrame(std::int32_t row);
    virtual std::int32_t lineHeight();
    virtual bool hasHeader(std::int32_t row) { return startsRun(row); }
    // The date of the row's message in local time, short form.
    virtual os::String dateText(std::int32_t row);
    // Adds, updates or (bit 2 set) removes a message, found by its request
    // id while it has one, else by its id.  A deletion of a message the list
    // does not hold adds nothing.
    virtual void addMessage(const MessageRecord& message);
    // A tap on the row's sender area; the plain model does nothing.
    virtual void senderTap(std::int32_t row);
    // The bubble inside a row rectangle of the row's direction.
    virtual graphics::Rect bubbleRect(const graphics::Rect& row, bool incoming);
    virtual bool startsRun(std::int32_t row);

    // --- What the conversation dialog calls --------------------------------
    // A copy of the current row's message.
    std::optional<MessageRecord> currentMessage();
    const MessageRecord* messageAt(std::int32_t row) const;
    // False when no message matched.
    bool removeById(std::uint64_t id);
    bool removeByRequestId(std::int32_t requestId);
    // The message waiting on requestId takes message's fields (a confirmed
    // send brings the server id and request id -1).
    bool replaceByRequestId(std::int32_t requestId, const MessageRecord& message);
    // Bit 2 on or off for the confirmed message id.
    bool markBeingDeleted(std::uint64_t id);
    bool clearBeingDeleted(std::uint64_t id);
    // The delivery state of the confirmed message id; markSentEdited sets
    // bit 3 as well.
    bool markSending(std::uint64_t id);
    bool markSent(std::uint64_t id);
    bool markSentEdited(std::uint64_t id);
    // The unedited copies of messages whose edit waits for the server.
    void pushEditBackup(const MessageRecord& message);
    std::optional<MessageRecord> takeEditBackup(std::uint64_t id);
    // Frees every message; the history goes on where it was.
    void removeAll();
    // Frees every message, resets the history and shows text.
    void clearAll(const os::String& text);
    // Display order by date; the first message's date becomes the
    // reference date.
    void sortByDate();
    // Makes the last row the scroll target; the row, -1 when empty.
    std::int32_t scrollToLast();
    // "Chat is empty." once the history's first page came, else
    // "Loading messages...".
    void refreshEmptyText();
    // Asks the chat service to mark the incoming unread ones read.
    void markRead(const std::vector<MessageRecord>& messages);

    services::Conversation& conversation() const { return conversation_; }
    services::MessageHistory& history() const { return *history_; }
    const os::DateTime& referenceDate() const { return referenceDate_; }
    // The lookup index, for tests of its order.
    const std::vector<MessageRecord*>& lookupIndex() const { return lookup_; }

protected:
    MessageRecord* find(const MessageRecord& key);
    MessageRecord* findById(std::uint64_t id);
    void removeMessage(MessageRecord* message);
    void sortLookup();
    void loadPictures();
    virtual RunFacts runFactsOf(std::int32_t row);
    // The message's sender, -1 when senders do not count.
    virtual std::int32_t senderOf(const MessageRecord& message);
    // The header's height; with a canvas it is drawn at rect's top.
    virtual std::int32_t drawHeader(graphics::Canvas* canvas, const graphics::Rect& rect, std::int32_t row);
    // The text, the "Edited" label and the location icon inside rect;
    // returns the height used.
    virtual std::int32_t drawText(graphics::Canvas* canvas, const graphics::Rect& rect, std::int32_t row);
    bool rowSelected(std::int32_t row);
    // The width of the column left of headers and bubbles; 0 without one.
    virtual std::int32_t senderColumn();
    // What a run's first row shows in that column; its height.
    virtual std::int32_t drawSenderColumn(graphics::Canvas* canvas, const graphics::Rect& rect,
                                          std::int32_t row);
    // The row inside its ground: drawn with a canvas; its content height.
    std::int32_t layoutRow(graphics::Canvas* canvas, const graphics::Rect& inner, std::int32_t row);

    services::Conversation& conversation_;
    os::RefPtr<services::MessageHistory> history_;
    services::ChatService& chat_;
    std::vector<std::unique_ptr<MessageRecord>> owned_;
    std::vector<MessageRecord*> display_;
    std::vector<MessageRecord*> lookup_;
    os::DateTime referenceDate_;
    std::int32_t olderCount_ = 0;
    std::vector<MessageRecord> editBackup_;
    graphics::Picture bubblePictures_[kPictureCount];
};

// --- The group model -------------------------------------------------------

class GroupMessageListModel final : public MessageListModel {
public:
    struct SenderInfo {
        // Kind 0 (none) until the user has an avatar.
        graphics::ImageSpec avatar;
        std::uint8_t online = 0;
        os::String name;
    };

    // friends gives the friends service, its avatars and the ban decision's
    // profile screen; it outlives the model.
    GroupMessageListModel(services::GroupConversation& conversation,
                          os::RefPtr<services::MessageHistory> history, services::ChatService& chat,
                          FriendsUi& friends);
    ~GroupMessageListModel() override;

    void addMessage(const MessageRecord& message) override;
    // The owner's ban decision on the current message's sender.
    void senderTap(std::int32_t row) override;
    graphics::Rect bubbleRect(const graphics::Rect& row, bool incoming) override;
    std::int32_t senderAreaWidth(std::int32_t row, std::int32_t rowWidth) override;

    // The cached name of the user, "<Unknown>" when not cached.
    os::String senderName(std::int32_t userId) const;
    const SenderInfo* senderInfo(std::int32_t userId) const;
    const std::vector<std::int32_t>& pendingUsers() const { return pending_; }
    std::int32_t banCandidate() const { return banCandidate_; }

protected:
    std::int32_t senderOf(const MessageRecord& message) override;
    std::int32_t drawHeader(graphics::Canvas* canvas, const graphics::Rect& rect, std::int32_t row) override;
    std::int32_t senderColumn() override;
    std::int32_t drawSenderColumn(graphics::Canvas* canvas, const graphics::Rect& rect,
                                  std::int32_t row) override;

private:
    void lookUpSender(const MessageRecord& message);

    // Profiles arrived.
    void onUsersInfo(const std::vector<std::int32_t>& userIds,
                     const std::vector<services::UserProfile>& profiles);
    // The friends list changed: every sender is looked up again.
    void onFriendsChanged();
    // The group left the groups list: the list empties.
    void onGroupsChanged();
    void onGroupFlag(std::int32_t userId, bool flag);

    class DirectoryPart final : public services::UserDirectoryListener {
    public:
        explicit DirectoryPart(GroupMessageListModel& owner) : owner_(owner) {}
        void onUsersFound(const std::vector<services::FoundUser>&) override {}
        void onSearchFailed(const os::String&) override {}
        void onUsersInfo(std::int32_t, const std::vector<std::int32_t>& userIds,
                         const std::vector<services::UserProfile>& profiles) override {
            owner_.onUsersInfo(userIds, profiles);
        }
        void onUsersInfoFailed(std::int32_t, const os::String&) override {}

    private:
        GroupMessageListModel& owner_;
    };
    class FriendsPart final : public services::FriendsListListener {
    public:
        explicit FriendsPart(GroupMessageListModel& owner) : owner_(owner) {}
        void onChanged() override { owner_.onFriendsChanged(); }
        void onPositionsChanged() override {}

    private:
        GroupMessageListModel& owner_;
    };
    class GroupsPart final : public services::GroupsListener {
    public:
        explicit GroupsPart(GroupMessageListModel& owner) : owner_(owner) {}
        void onChanged() override { owner_.onGroupsChanged(); }
        void onGroupFlag(std::uint32_t, std::int32_t userId, bool flag) override {
            owner_.onGroupFlag(userId, flag);
        }

    private:
        GroupMessageListModel& owner_;
    };

    services::GroupConversation& group_;
    FriendsUi& friends_;
    // The managers the listener parts are registered with; null while the
    // service has none.
    services::UserDirectory* directory_ = nullptr;
    services::FriendsListManager* friendsList_ = nullptr;
    services::GroupsManager* groups_ = nullptr;
    os::HashMap<std::uint32_t, SenderInfo> senders_{16};
    std::vector<std::int32_t> pending_;
    std::int32_t banCandidate_ = -1;
    DirectoryPart directoryPart_{*this};
    FriendsPart friendsPart_{*this};
    GroupsPart groupsPart_{*this};
};

}  // namespace screens
