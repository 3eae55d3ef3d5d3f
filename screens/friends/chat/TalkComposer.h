// What the conversation dialog types, sends, resends, edits and deletes,
// apart from its widgets: the text field's text and caret, the attached
// location, the message being edited, and the conversation's draft, which
// always holds what the field holds.  The message list is reached through
// TalkMessageList, so that these paths run without a screen.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "screens/friends/chat/TalkWithRules.h"
#include "services/friends/chat/Conversation.h"

namespace screens {

// The message list's side of the dialog's paths, named as the list model
// names them.
class TalkMessageList {
public:
    virtual ~TalkMessageList() = default;
    // A known message (by id, or by request id while unconfirmed) is updated.
    virtual void addMessage(const tracks::MessageRecord& message) = 0;
    // False when the list holds no message waiting on requestId.
    virtual bool replaceByRequestId(std::int32_t requestId, const tracks::MessageRecord& message) = 0;
    virtual bool removeByRequestId(std::int32_t requestId) = 0;
    // The unedited message, restored when the group refuses the edit.
    virtual void pushEditBackup(const tracks::MessageRecord& unedited) = 0;
    virtual bool markSending(std::uint64_t id) = 0;
    virtual bool markBeingDeleted(std::uint64_t id) = 0;
    virtual void sortByDate() = 0;
    virtual std::int32_t scrollToLast() = 0;
    // The results of the group's deletions and edits.
    virtual bool removeById(std::uint64_t id) = 0;
    virtual bool clearBeingDeleted(std::uint64_t id) = 0;
    virtual bool markSent(std::uint64_t id) = 0;
    virtual bool markSentEdited(std::uint64_t id) = 0;
    virtual std::optional<tracks::MessageRecord> takeEditBackup(std::uint64_t id) = 0;
    // Every message goes; clearAll shows text in their place.
    virtual void removeAll() = 0;
    virtual void clearAll(const os::String& text) = 0;
    // The incoming unread ones among messages are marked read.
    virtual void markRead(const std::vector<tracks::MessageRecord>& messages) = 0;
    // The history starts again from its first page.
    virtual void reloadHistory() = 0;
};

// What a tap on a message's body does.
enum class TalkTap {
    kHideActions,  // the action buttons were shown
    kNothing,
    kResend,               // the resend question
    kShowOnMap,            // where a message that cannot be moderated was sent from
    kActions,              // "Edit message" and "Delete message"
    kActionsWithLocation,  // and "Show on map"
};
TalkTap talkTapAction(bool actionsShown, bool canModerate, const tracks::MessageRecord& message);

// The chat service's, the conversation's, the history's and the friends
// service's events, as the open conversation's list takes them.
class TalkListEvents {
public:
    // Both outlive the object.
    TalkListEvents(services::Conversation& conversation, TalkMessageList& list)
        : conversation_(conversation), list_(list) {}

    // A result of another conversation's send is left alone: false.
    bool messageSent(std::int32_t requestId, const tracks::MessageRecord& message);
    // Only the group shown takes these.
    void groupMessageDeleted(bool ok, std::int32_t groupId, std::uint64_t id);
    void groupMessageEdited(bool ok, std::int32_t groupId, std::uint64_t id);
    void groupUnavailable();
    void bannedFromGroup();
    void messages(const std::vector<tracks::MessageRecord>& messages);
    void stateChanged(std::int32_t state);
    void historyMessages(bool firstPage, const std::vector<tracks::MessageRecord>& messages);
    void historyError(const os::String& text);

private:
    bool isThisGroup(std::int32_t groupId) const;
    void take(const std::vector<tracks::MessageRecord>& messages);

    services::Conversation& conversation_;
    TalkMessageList& list_;
};

class TalkComposer {
public:
    enum class Sent { Nothing, Message, Edit };
    // What a position source chose: false when it chose nothing.
    using ChooseLocation = std::function<bool(os::Point& point, os::String& name)>;

    // Takes the conversation's draft.  Both outlive the composer; an empty
    // clock reads the system's UTC time.
    TalkComposer(services::Conversation& conversation, TalkMessageList& list,
                 std::function<os::DateTime()> clock = {});

    const os::String& text() const { return text_; }
    std::uint32_t caret() const { return caret_; }
    bool attached() const { return attached_; }
    const os::Point& point() const { return point_; }
    const os::String& locationText() const { return locationText_; }
    bool editing() const { return editing_; }

    // The message "Send" would send now, and what the conversation still
    // takes of it.
    tracks::MessageRecord composed() const;
    std::int32_t charsLeft() const { return conversation_.charsLeft(composed()); }
    TalkCounter counter(bool keyboardOpen) const { return talkCounter(charsLeft(), keyboardOpen); }
    bool typingLocked() const { return talkTypingLocked(charsLeft(), text_); }
    bool sendEnabled() const { return talkSendEnabled(charsLeft(), composed().text); }
    bool okEnabled() const { return talkOkEnabled(charsLeft()); }
    bool shift() const { return talkShiftAt(text_, caret_); }

    // Typing; each saves the draft.  Typing is not limited here: the
    // on-screen keyboard stops at the limit, a hardware keyboard does not.
    void insert(char16_t c);
    // The character before the caret; false when there is none.
    bool deleteBack();
    void moveLeft();
    void moveRight();

    // "Attach": off when on; else on with what choose yields.  The draft is
    // saved either way.
    void toggleAttach(const ChooseLocation& choose);

    // The send paths of "Send", "Ok" and the keyboard's enter key.  A plain
    // send scrolls the list to the new message; an edit is sent only when
    // it changes something.  The input is cleared after either.
    Sent send();
    // "Cancel": the input is cleared, the draft kept, the edit dropped.
    void cancel();

    // "Edit message": false for a failed message or one still being sent.
    bool startEdit(const tracks::MessageRecord& message);
    // "Delete message": a failed message leaves the conversation at once;
    // a sent one is deleted by the group when it may moderate.
    void remove(const tracks::MessageRecord& message);

    // Asks whether to send a failed message again, then acts on the answer.
    void askResend(const tracks::MessageRecord& failed);
    // 0 send again, 2 delete, anything else nothing.
    void answerResend(std::int32_t answer, const tracks::MessageRecord& failed);

private:
    void clearInput();
    void saveDraft();

    services::Conversation& conversation_;
    TalkMessageList& list_;
    std::function<os::DateTime()> clock_;
    os::String text_;
    std::uint32_t caret_ = 0;
    bool attached_ = false;
    os::Point point_;
    os::String locationText_;
    bool editing_ = false;
    tracks::MessageRecord edited_;
};

}  // namespace screens
