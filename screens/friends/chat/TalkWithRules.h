// The rules of the conversation dialog's input row that need no widget:
// the counter under the list, when typing and sending stop, the text that
// stands for an attached location, the keyboard's capitals and the label a
// message gets on the map.
#pragma once

#include <cstdint>

#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "tracks/messages/MessageRecord.h"

namespace screens {

// The counter shows from this many characters left on.
inline constexpr std::int32_t kCounterFrom = 20;

struct TalkCounter {
    // Only near the limit and while the keyboard is open.
    bool visible = false;
    // Past the limit: drawn in the excess style.
    bool excess = false;
    os::String text;
};

// left: what the conversation still takes of the message being composed.
TalkCounter talkCounter(std::int32_t left, bool keyboardOpen);
// The on-screen keyboard types nothing more once the limit is reached and
// the field holds text.
bool talkTypingLocked(std::int32_t left, const os::String& fieldText);
// "Send" needs something to send within the limit; "Ok" only the limit.
bool talkSendEnabled(std::int32_t left, const os::String& composedText);
bool talkOkEnabled(std::int32_t left);

// The text shown for (and sent with an empty field as) an attached
// location: the name without control characters in parentheses; empty for
// an empty name.
os::String talkLocationText(const os::String& name);

// Whether the keyboard starts the next character in capitals: at the start
// and after the end of a sentence.
bool talkShiftAt(const os::String& text, std::uint32_t caret);

// The message being composed: outgoing, not yet read by the peer; the
// location text stands in for an empty field.
tracks::MessageRecord composeTalkMessage(const os::String& fieldText, const os::String& locationText,
                                         bool attached, const os::Point& point, const os::DateTime& nowUtc);

// Whether an edit changes what the group holds: the text, whether there is
// a location, or the location itself.
bool talkEditChanges(const tracks::MessageRecord& unedited, const tracks::MessageRecord& edited);

// Whether a message is shown on the map: it has a location and its
// delivery did not fail.
bool talkShowsOnMap(const tracks::MessageRecord& message);

}  // namespace screens
