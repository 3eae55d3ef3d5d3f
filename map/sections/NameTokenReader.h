// Walks the names of a map's name tree that match a query, one object at a
// time.  Names may be split into words by the separator U+001E: a tree
// that files word parts under it lets a query that starts with a blank
// ("find a word inside a name") fall back to those parts when no name
// matches with the blank itself.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace map {

class MapContentReader;

class NameTokenReader {
public:
    static constexpr char16_t kSeparator = 0x1E;

    // The one-character separator text.
    static const os::String& separatorText();

    // content must be open and outlive the reader; the search starts at
    // query.
    NameTokenReader(MapContentReader& content, const os::String& query);

    // The next matching object; false (and current() -1) at the end.
    bool next();
    // The object found last; -1 before the first and after the end.
    std::int64_t current() const { return current_; }
    // The name to show for the current object, and where the query's word
    // lies in it (a character index plus 1; 0 for a plain search).
    os::String currentName(std::int32_t& matchPosition);
    // 0 for a plain search; 32 while a blank-led query is searched as
    // typed; 30 once it has fallen back to the separator.
    int mode() const { return mode_; }
    bool treeHasSeparator() const { return hasSeparator_; }

private:
    void restart();

    MapContentReader& content_;
    std::int64_t current_ = -1;
    int mode_ = 0;
    bool hasSeparator_ = false;
    os::String query_;
};

}  // namespace map
