/*
 * Stateless rules that decide what the input row of a conversation shows and allows, and how its
 * content becomes a message record. The number of characters left drives the counter, the typing
 * lock and the Send and Ok buttons: zero may still be sent, a negative number is excess. A place
 * name is put in brackets by talkLocationText, and composeTalkMessage takes the location text as
 * the message when the field is empty.
 */
#include "screens/friends/chat/TalkWithRules.h"

#include "base/text/Translate.h"

namespace screens {

using tracks::MessageRecord;

TalkCounter talkCounter(std::int32_t left, bool keyboardOpen) {
    TalkCounter counter;
    counter.visible = keyboardOpen && left <= kCounterFrom;
    counter.excess = left < 0;
    if (counter.excess) {
        // The excess is shown as a positive number: -1 left gives "1 excess symbol".
        counter.text = os::String::format(
            os::trPlural(u"%d excess symbol", u"%d excess symbols", -static_cast<std::int64_t>(left)).c_str(),
            -left);
    } else {
        counter.text =
            os::String::format(os::trPlural(u"%d symbol left", u"%d symbols left", left).c_str(), left);
    }
    return counter;
}

// An empty field is not locked, even with nothing left.
bool talkTypingLocked(std::int32_t left, const os::String& fieldText) {
    return left <= 0 && !fieldText.isEmpty();
}

bool talkSendEnabled(std::int32_t left, const os::String& composedText) {
    return left >= 0 && !composedText.isEmpty();
}

// Unlike Send, Ok ignores empty text, because with nothing to send it closes the dialog.
bool talkOkEnabled(std::int32_t left) { return left >= 0; }

os::String talkLocationText(const os::String& name) {
    if (name.isEmpty()) return os::String();
    os::String clean;
    for (std::uint32_t i = 0; i < name.length(); ++i) {
        const char16_t c = *name.charAt(i);
        // Record and unit separators part words in some place names.
        if (c == 30 || c == 31) {
            clean.appendChar(u' ');
        } else if (c >= 32) {
            clean.appendChar(c);
        }
    }
    // A name already in brackets is returned as it is, so "(Pier 9)" does not become "((Pier 9))".
    if (clean.startsWith(os::String(u"(")) && clean.endsWith(os::String(u")"))) return clean;
    os::String wrapped(u"(");
    wrapped.append(clean);
    wrapped.appendChar(u')');
    return wrapped;
}

bool talkShiftAt(const os::String& text, std::uint32_t caret) {
    if (caret == 0) return true;
    // The test below reads two characters before the caret, so a caret at 1 or past the end is
    // refused first.
    if (caret < 2 || caret > text.length()) return false;
    const char16_t end = *text.charAt(caret - 2);
    return *text.charAt(caret - 1) == u' ' && (end == u'.' || end == u'!' || end == u'?');
}

MessageRecord composeTalkMessage(const os::String& fieldText, const os::String& locationText, bool attached,
                                 const os::Point& point, const os::DateTime& nowUtc) {
    MessageRecord message(MessageRecord::kUnread);
    message.text = fieldText.isEmpty() ? locationText : fieldText;
    message.time = nowUtc;
    if (attached) {
        message.hasLocation = 1;
        message.location = point;
    }
    return message;
}

bool talkEditChanges(const MessageRecord& unedited, const MessageRecord& edited) {
    if (!unedited.text.equals(edited.text)) return true;
    if (unedited.hasLocation != edited.hasLocation) return true;
    // Coordinates count only when a location is present; both records agree on that by now.
    return unedited.hasLocation != 0 &&
           (unedited.location.x != edited.location.x || unedited.location.y != edited.location.y);
}

bool talkShowsOnMap(const MessageRecord& message) {
    return message.hasLocation == 1 && message.sendState() != MessageRecord::kStateFailed;
}

}  // namespace screens
