/*
 * Runs a query through a borrowed content reader and, for a blank-led query in a tree that holds
 * the separator, searches once more with the separator in place of the blank. The search position
 * lives in the content reader, so ask for a name before stepping on.
 */
#include "map/sections/NameTokenReader.h"

#include <algorithm>

#include "base/text/SearchPattern.h"
#include "map/formats/indexes/MapContentReader.h"

namespace map {

const os::String& NameTokenReader::separatorText() {
    static const os::String text = os::String::fromChar(kSeparator);
    return text;
}

NameTokenReader::NameTokenReader(MapContentReader& content, const os::String& query)
    : content_(content), query_(query) {
    const std::vector<char16_t>& alphabet = content_.alphabet();
    // The binary search relies on the alphabet being in ascending order.
    hasSeparator_ = std::binary_search(alphabet.begin(), alphabet.end(), kSeparator);
    if (query_.length() != 0 && *query_.charAt(0) == u' ') mode_ = 32;
    restart();
}

void NameTokenReader::restart() { content_.seek(os::SearchPattern(query_, false), false); }

bool NameTokenReader::next() {
    std::uint32_t object = 0;
    if (content_.nextEntry(object)) {
        current_ = object;
        return true;
    }
    // Setting the mode to 30 makes this fallback happen at most once per reader.
    if (hasSeparator_ && mode_ == 32) {
        // Nothing names the words with a blank before them: look for them
        // where the tree files word parts, under the separator.
        mode_ = 30;
        *query_.charAt(0) = kSeparator;
        restart();
        if (content_.nextEntry(object)) {
            current_ = object;
            return true;
        }
    }
    current_ = -1;
    return false;
}

os::String NameTokenReader::currentName(std::int32_t& matchPosition) {
    matchPosition = 0;
    os::String text;
    content_.currentMatchText(text);
    if (mode_ == 0 || current_ < 0) return text;
    if (text.length() == 0) return text;
    if (*text.charAt(0) == kSeparator) return text.substr(1);

    const auto object = static_cast<std::uint32_t>(current_);
    os::String entry;
    content_.textOfObject(entry, object, kSeparator);
    if (entry.length() == 0) content_.textOfObject(entry, object, u' ');
    if (entry.length() == 0) return entry;
    os::String word = text;
    *word.charAt(0) = kSeparator;
    // Query " MAIN" on object 1 of the tests looks for "\x1EMAIN STREET" in "\x1EOLD\x1EMAIN
    // STREET": the hit at 4 gives position 5.
    const int at = entry.findString(word);
    matchPosition = at < 0 ? 1 : at + 1;
    return entry.substr(1);
}

}  // namespace map
