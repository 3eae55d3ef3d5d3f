// A brute-force judge for name-search sections: it answers the reader's
// queries from the plain list of names the section was written from, by
// looking at every word start of every name, without trie, trigrams or
// postings.  A round trip (names, section writer, reader) must give what
// this gives.
//
// It follows the reader's rules: one or two typed positions match trigrams
// posted at word starts (from version 8 only through their first
// characters, before it through any), three or more match consecutive
// characters from a word start, once for each way there; the characters
// that may follow come with 0 for "a name ends here".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace os {
class SearchPattern;
}

namespace search::testing {

class NameSearchMatcher {
public:
    // The names as the section writer takes them, in its input order.
    explicit NameSearchMatcher(const std::vector<std::u16string>& names, std::uint32_t version = 8);

    struct Found {
        // Input indices, ascending; a name is listed once per word start it
        // is reached from (and per repeated candidate character).
        std::vector<std::size_t> names;
        // Sorted, distinct; 0 when a found name ends right after the
        // pattern.  Empty for fewer than three positions.
        std::vector<char16_t> next;
    };

    // What NameSearchIndex::find gives without an entry filter.
    Found find(const os::SearchPattern& pattern) const;
    // What NameSearchIndex::findNextChars gives for three or more positions:
    // 0 only where a found name ends and no name of the section goes on.
    std::vector<char16_t> findNextChars(const os::SearchPattern& pattern) const;

    // The names as the section holds them: folded to lower case and padded
    // with blanks to three characters.
    const std::vector<std::u16string>& names() const { return names_; }
    // A word starts at the beginning of a name and at every character
    // that follows a separator without being one.
    static bool isWordStart(const std::u16string& name, std::size_t at);

private:
    // A position's candidates as the reader keeps them: lower-cased, in
    // order, a repeat of the character before dropped, and only characters
    // the names hold.
    std::vector<char16_t> candidates(const os::SearchPattern& pattern, std::size_t position) const;
    // How many ways positions [0, p) match name from start; 0 when none.
    std::size_t ways(const std::vector<std::vector<char16_t>>& cells, const std::u16string& name,
                     std::size_t start) const;
    bool extendedByAnother(const std::u16string& prefix) const;

    std::vector<std::u16string> names_;
    std::uint32_t version_;
    std::vector<char16_t> chars_;  // sorted, distinct
};

}  // namespace search::testing
