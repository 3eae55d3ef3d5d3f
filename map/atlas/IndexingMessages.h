// The outcome of building an atlas index, as a code the screens and the
// indexing services share, and the message each code shows the user.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace map {

enum IndexingCode : std::int32_t {
    kIndexingOk = 0,
    // The folder holds no maps; the text is the folder.
    kIndexingNoMaps = 1,
    // A file was not deleted or replaced; the text is the file.
    kIndexingFileNotDeleted = 2,
    kIndexingCancelled = 3,
    // The storage card ran out of space.
    kIndexingNoSpace = 4,
    // The index file was not created; the text is the index file or why.
    kIndexingNoIndex = 5,
    kIndexingTooManyRoutingMaps = 6,
    // Another input or output error; the text is its message.
    kIndexingIOError = 7,
};

// Room for a message, its end included.
constexpr std::uint32_t kIndexingMessageRoom = 256;

// The translated message of the code with text filled in, cut to fit
// kIndexingMessageRoom with its end (so at most 255 characters, never half
// of a surrogate pair); empty for kIndexingOk.
os::String formatIndexingMessage(std::int32_t code, const os::String& text);
// The same written into buffer, which holds kIndexingMessageRoom characters.
void formatIndexingMessage(std::int32_t code, const os::String& text, char16_t* buffer);
// Shows the message of the code in the error box; nothing for kIndexingOk
// and kIndexingCancelled.
void showIndexingMessage(std::int32_t code, const os::String& text);

}  // namespace map
