/*
 * Turns an indexing code and its text into the message the user sees. The translated sentence is
 * chosen first and cut to the message room afterwards, so a long path counts towards the limit;
 * the buffer form and the error box both go through that same cut.
 */
#include "map/atlas/IndexingMessages.h"

#include <algorithm>

#include "base/text/Translate.h"
#include "ui/dialogs/DialogHooks.h"

namespace map {

namespace {

os::String fullMessage(std::int32_t code, const os::String& text) {
    switch (code) {
    case kIndexingOk:
        return os::String();
    case kIndexingNoMaps:
        return os::String::format(os::tr(u"No maps found in folder '%ls'").c_str(), text);
    case kIndexingFileNotDeleted:
        return os::String::format(os::tr(u"Indexing failed: could not delete file '%ls'.").c_str(), text);
    case kIndexingCancelled:
        return os::tr(u"Cancelled.");
    case kIndexingNoSpace:
        return os::tr(u"Indexation error: limited memory-card capacity.");
    case kIndexingNoIndex:
        return os::String::format(os::tr(u"Can't create index file. %ls").c_str(), text);
    case kIndexingTooManyRoutingMaps:
        return os::tr(u"Too many routing maps.");
    // kIndexingIOError ends here along with unknown codes: the text is already the message.
    default:
        return text;
    }
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

os::String formatIndexingMessage(std::int32_t code, const os::String& text) {
    const os::String whole = fullMessage(code, text);
    std::uint32_t length = std::min(whole.length(), kIndexingMessageRoom - 1);
    // A 300-unit message is cut to 255. If unit 254 is a high surrogate, its other half would be
    // lost, so 254 units remain.
    if (length < whole.length() && length > 0 && isHighSurrogate(whole.c_str()[length - 1])) --length;
    return length == whole.length() ? whole : whole.substr(0, length);
}

void formatIndexingMessage(std::int32_t code, const os::String& text, char16_t* buffer) {
    const os::String message = formatIndexingMessage(code, text);
    // Fits because the message has at most 255 units, leaving one for the zero.
    std::copy(message.c_str(), message.c_str() + message.length(), buffer);
    buffer[message.length()] = 0;
}

void showIndexingMessage(std::int32_t code, const os::String& text) {
    if (code == kIndexingOk || code == kIndexingCancelled) return;
    ui::showError(os::String(), formatIndexingMessage(code, text));
}

}  // namespace map
