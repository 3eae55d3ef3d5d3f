/*
 * Turns the conversation dialog's typing and taps into calls on the conversation, which sends and
 * keeps the draft, and on the message list, which shows the result. The composer starts from the
 * draft, writes it back as text or location change, and empties itself once a message goes out. A
 * sent message is listed under its request id, and TalkListEvents later swaps in the confirmed one
 * by that id. An edit is listed before the group answers, so the unedited message is put aside
 * first and comes back on a refusal.
 */
#include "screens/friends/chat/TalkComposer.h"

#include <utility>

#include "base/text/Translate.h"
#include "services/friends/service/FriendsService.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {

using tracks::MessageRecord;

namespace {

// The send state sits shifted inside flags, so one mask tests for both states at once. This relies
// on the states sharing no bits.
constexpr std::uint32_t kFailedOrSending = (MessageRecord::kStateFailed | MessageRecord::kStateSending)
                                           << MessageRecord::kSendStateShift;

bool failed(const MessageRecord& message) { return message.sendState() == MessageRecord::kStateFailed; }

}  // namespace

TalkComposer::TalkComposer(services::Conversation& conversation, TalkMessageList& list,
                           std::function<os::DateTime()> clock)
    : conversation_(conversation), list_(list), clock_(std::move(clock)) {
    text_ = conversation_.draftText();
    caret_ = text_.length();
    if (conversation_.draftLocation(point_)) {
        attached_ = true;
        // saveDraft stores the name already in parentheses; talkLocationText leaves such a name as
        // it is, so "(Park)" does not grow a pair each time the dialog opens.
        locationText_ = talkLocationText(conversation_.draftLocationName());
    }
}

// charsLeft counts this same message, so a location name that stands in for an empty text is
// counted too.
MessageRecord TalkComposer::composed() const {
    return composeTalkMessage(text_, locationText_, attached_, point_,
                              clock_ ? clock_() : os::DateTime(true));
}

void TalkComposer::insert(char16_t c) {
    text_ = text_.insert(caret_, os::String::fromChar(c));
    ++caret_;
    saveDraft();
}

bool TalkComposer::deleteBack() {
    // caret_ is unsigned: without this check, caret_ - 1 would wrap around at the start of the
    // text.
    if (caret_ == 0) return false;
    text_ = text_.replace(caret_ - 1, 1, os::String());
    --caret_;
    saveDraft();
    return true;
}

void TalkComposer::moveLeft() {
    if (caret_ > 0) --caret_;
}

void TalkComposer::moveRight() {
    if (caret_ < text_.length()) ++caret_;
}

void TalkComposer::toggleAttach(const ChooseLocation& choose) {
    if (attached_) {
        attached_ = false;
        locationText_ = os::String();
    } else {
        // Locals take the choice, so point_ keeps its value when choose returns false, whatever it
        // wrote.
        os::Point chosen;
        os::String name;
        if (choose && choose(chosen, name)) {
            attached_ = true;
            point_ = chosen;
            locationText_ = talkLocationText(name);
        }
    }
    saveDraft();
}

TalkComposer::Sent TalkComposer::send() {
    Sent sent = Sent::Nothing;
    if (editing_) {
        // A copy of the message being edited, so that its id and every field the input row does
        // not hold stay as they were.
        MessageRecord edit = edited_;
        edit.text = text_;
        edit.hasLocation = attached_ ? 1 : 0;
        edit.location = point_;
        if (talkEditChanges(edited_, edit)) {
            // The backup comes before addMessage, which updates the listed message of the same id.
            // The copy added still has the old send state, so it is marked as sending only
            // afterwards.
            list_.pushEditBackup(edited_);
            conversation_.editMessage(edit.id, edit.text, edit.hasLocation != 0, edit.location);
            list_.addMessage(edit);
            list_.sortByDate();
            list_.markSending(edit.id);
            sent = Sent::Edit;
        }
    } else {
        MessageRecord message = composed();
        // Returns before clearInput and saveDraft, so an empty send changes neither the input nor
        // the draft.
        if (message.text.isEmpty()) return Sent::Nothing;
        // send fills in the request id and the send state, so the list must be given the message
        // after this call; messageSent finds it by that request id.
        conversation_.send(message);
        list_.addMessage(message);
        list_.sortByDate();
        sent = Sent::Message;
    }
    clearInput();
    saveDraft();
    editing_ = false;
    if (sent == Sent::Message) list_.scrollToLast();
    return sent;
}

void TalkComposer::cancel() {
    clearInput();
    editing_ = false;
}

bool TalkComposer::startEdit(const MessageRecord& message) {
    if ((message.flags & kFailedOrSending) != 0) return false;
    text_ = message.text;
    caret_ = text_.length();
    editing_ = true;
    // Kept unchanged while the user types: send compares against it and hands it to the list as
    // the backup.
    edited_ = message;
    attached_ = message.hasLocation != 0;
    point_ = message.location;
    return true;
}

void TalkComposer::remove(const MessageRecord& message) {
    if (failed(message)) {
        // A failed message is found by its request id, a sent one by its id. The sent one stays
        // listed, marked, until groupMessageDeleted brings the group's answer.
        conversation_.discard(message.requestId);
        list_.removeByRequestId(message.requestId);
    } else if (conversation_.canModerate()) {
        conversation_.deleteMessage(message.id);
        list_.markBeingDeleted(message.id);
    }
}

void TalkComposer::askResend(const MessageRecord& failedMessage) {
    answerResend(ui::askYesNoNever(os::tr(u"Delivery has failed. Do you want to send this message again?"),
                                   os::tr(u"Yes"), os::tr(u"No"), os::tr(u"Delete message"), 0),
                 failedMessage);
}

void TalkComposer::answerResend(std::int32_t answer, const MessageRecord& failedMessage) {
    if (answer == 0) {
        MessageRecord again = failedMessage;
        // resend puts a new request id into again, so the list is searched by the old one. When it
        // returns false the list is left alone.
        if (conversation_.resend(failedMessage.requestId, again))
            list_.replaceByRequestId(failedMessage.requestId, again);
    } else if (answer == 2) {
        conversation_.discard(failedMessage.requestId);
        list_.removeByRequestId(failedMessage.requestId);
    }
}

void TalkComposer::clearInput() {
    text_ = os::String();
    caret_ = 0;
    locationText_ = os::String();
    attached_ = false;
}

void TalkComposer::saveDraft() {
    conversation_.setDraftText(text_);
    if (attached_) {
        conversation_.setDraftLocation(point_, locationText_);
    } else {
        conversation_.clearDraftLocation();
    }
}

TalkTap talkTapAction(bool actionsShown, bool canModerate, const MessageRecord& message) {
    if (actionsShown) return TalkTap::kHideActions;
    // A failed message offers the resend question even to a moderator, and even if it has a
    // location.
    if (!canModerate || failed(message)) {
        if (failed(message)) return TalkTap::kResend;
        return talkShowsOnMap(message) ? TalkTap::kShowOnMap : TalkTap::kNothing;
    }
    return message.hasLocation == 1 ? TalkTap::kActionsWithLocation : TalkTap::kActions;
}

// --- TalkListEvents ------------------------------------------------------------------------

bool TalkListEvents::messageSent(std::int32_t requestId, const MessageRecord& message) {
    // The result names no conversation: a request this list does not hold
    // belongs to another one.  The confirmed message moves among the
    // confirmed ones, so the order is made after the replacement.
    if (!list_.replaceByRequestId(requestId, message)) return false;
    list_.sortByDate();
    return true;
}

bool TalkListEvents::isThisGroup(std::int32_t groupId) const {
    // The kind is compared as well, since a user and a group may have the same id.
    return conversation_.key().kind == services::ChatKey::kGroup && conversation_.key().id == groupId;
}

void TalkListEvents::groupMessageDeleted(bool ok, std::int32_t groupId, std::uint64_t id) {
    if (!isThisGroup(groupId)) return;
    if (ok) {
        list_.removeById(id);
    } else {
        list_.clearBeingDeleted(id);
    }
}

void TalkListEvents::groupMessageEdited(bool ok, std::int32_t groupId, std::uint64_t id) {
    if (!isThisGroup(groupId)) return;
    list_.markSent(id);
    // Taken on success too, so that a backup of an accepted edit cannot be restored by a later
    // refusal.
    const std::optional<MessageRecord> unedited = list_.takeEditBackup(id);
    if (ok) {
        list_.markSentEdited(id);
    } else if (unedited) {
        list_.addMessage(*unedited);
        list_.sortByDate();
    }
}

void TalkListEvents::groupUnavailable() {
    list_.clearAll(os::tr(u"Failed to send messages.") + u" " +
                   os::tr(u"Group doesn't exist or you're not a member of this group."));
}

void TalkListEvents::bannedFromGroup() {
    list_.clearAll(os::tr(u"Failed to send messages.") + u" " + os::tr(u"You're banned from this group."));
}

void TalkListEvents::take(const std::vector<MessageRecord>& messages) {
    for (const MessageRecord& message : messages) list_.addMessage(message);
    list_.markRead(messages);
    list_.sortByDate();
}

void TalkListEvents::messages(const std::vector<MessageRecord>& messages) {
    take(messages);
    list_.scrollToLast();
}

void TalkListEvents::stateChanged(std::int32_t state) {
    if (state != services::FriendsService::kAuthorized) return;
    list_.removeAll();
    list_.reloadHistory();
}

void TalkListEvents::historyMessages(bool firstPage, const std::vector<MessageRecord>& messages) {
    // Only the first page replaces the list and scrolls; later pages are added without moving the
    // reader.
    if (firstPage) list_.removeAll();
    take(messages);
    if (firstPage) list_.scrollToLast();
}

void TalkListEvents::historyError(const os::String& text) {
    os::String shown = os::tr(u"Failed to get messages.");
    if (!text.isEmpty()) shown = shown + u" " + text;
    list_.clearAll(shown);
}

}  // namespace screens
