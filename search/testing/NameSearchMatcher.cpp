/*
 * Answers name-search queries by trying the pattern at the word starts of every stored name. The
 * constructor folds and pads the names and collects their characters; candidates() then reduces
 * each pattern position to the characters that could match, and the queries compare these cells
 * with the names. Patterns of one or two positions imitate a trigram lookup, while longer ones are
 * matched in full and counted through ways(). Results refer to names by their input index, so
 * names_ has to keep the input order.
 */
#include "search/testing/NameSearchMatcher.h"

#include <algorithm>
#include <stdexcept>

#include "base/text/CharClass.h"
#include "base/text/Locale.h"
#include "base/text/SearchPattern.h"

namespace search::testing {
namespace {

char16_t lowerOf(char16_t c) { return static_cast<char16_t>(os::Locale::toLower(c)); }

bool holds(const std::vector<char16_t>& cell, char16_t c) {
    return std::find(cell.begin(), cell.end(), c) != cell.end();
}

void sortDistinct(std::vector<char16_t>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

NameSearchMatcher::NameSearchMatcher(const std::vector<std::u16string>& names, std::uint32_t version)
    : version_(version) {
    for (const std::u16string& given : names) {
        std::u16string name = given;
        for (char16_t& c : name) c = lowerOf(c);
        // Padding comes before the characters are collected, so the added blank counts as a known
        // character and "ab " can match the name "ab".
        if (name.size() < 3) name.resize(3, u' ');
        names_.push_back(name);
        chars_.insert(chars_.end(), name.begin(), name.end());
    }
    sortDistinct(chars_);
}

// at must lie inside the name. Position 0 counts even when it holds a separator.
bool NameSearchMatcher::isWordStart(const std::u16string& name, std::size_t at) {
    if (at == 0) return true;
    return os::isSeparatorChar(name[at - 1]) && !os::isSeparatorChar(name[at]);
}

std::vector<char16_t> NameSearchMatcher::candidates(const os::SearchPattern& pattern,
                                                    std::size_t position) const {
    const os::String& cell = pattern.cells[static_cast<std::uint32_t>(position)];
    const char16_t* text = cell.c_str();
    std::vector<char16_t> out;
    for (std::uint32_t i = 0; i < cell.length(); ++i) {
        const char16_t c = text[i];
        if (c == 0) continue;
        const char16_t lower = lowerOf(c);
        // Only a neighbouring repeat is dropped, compared after folding: "Aa" gives one a, but
        // "aba" gives a, b, a, and the second a counts as another way in ways().
        if (i > 0 && lowerOf(text[i - 1]) == lower) continue;
        if (std::binary_search(chars_.begin(), chars_.end(), lower)) out.push_back(lower);
    }
    return out;
}

std::size_t NameSearchMatcher::ways(const std::vector<std::vector<char16_t>>& cells,
                                    const std::u16string& name, std::size_t start) const {
    // Keeps the indexing below within the name.
    if (start + cells.size() > name.size()) return 0;
    std::size_t product = 1;
    // Multiplies how often each cell holds the name's character: cells {a, b, a} and {n} on "an"
    // give 2 * 1 = 2. One cell without the character makes it 0.
    for (std::size_t i = 0; i < cells.size() && product != 0; ++i)
        product *= static_cast<std::size_t>(std::count(cells[i].begin(), cells[i].end(), name[start + i]));
    return product;
}

// Only strictly longer names count, so neither the name itself nor a duplicate of it does.
bool NameSearchMatcher::extendedByAnother(const std::u16string& prefix) const {
    return std::any_of(names_.begin(), names_.end(), [&prefix](const std::u16string& n) {
        return n.size() > prefix.size() && n.compare(0, prefix.size(), prefix) == 0;
    });
}

NameSearchMatcher::Found NameSearchMatcher::find(const os::SearchPattern& pattern) const {
    Found found;
    const std::size_t p = pattern.cellCount();
    if (p > 63)
        throw std::invalid_argument("NameSearchMatcher: the reader keeps candidates for 63 positions");
    if (p == 0) {
        for (std::size_t i = 0; i < names_.size(); ++i) found.names.push_back(i);
        return found;
    }
    std::vector<std::vector<char16_t>> cells;
    for (std::size_t i = 0; i < p; ++i) cells.push_back(candidates(pattern, i));

    if (p <= 2) {
        // Through the trigrams posted at word starts; each name once.
        const bool firstOnly = version_ >= 8;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            const std::u16string& n = names_[i];
            bool hit = false;
            // A word start with fewer than three characters left in the name has no trigram: in
            // "mill a" the a at position 5 is passed over, so typing "a" does not find it.
            for (std::size_t s = 0; s + 3 <= n.size() && !hit; ++s) {
                if (!isWordStart(n, s)) continue;
                // Slides the pattern within one trigram. Before version 8, "ir" is found in "kir"
                // of "kirchweg" at offset 1; from version 8 only offset 0 is tried.
                for (std::size_t off = 0; off + p <= 3 && !hit; ++off) {
                    if (off > 0 && firstOnly) break;
                    hit = holds(cells[0], n[s + off]) && (p == 1 || holds(cells[1], n[s + off + 1]));
                }
            }
            if (hit) found.names.push_back(i);
        }
        return found;
    }

    for (std::size_t i = 0; i < names_.size(); ++i) {
        const std::u16string& n = names_[i];
        for (std::size_t s = 0; s + p <= n.size(); ++s) {
            if (!isWordStart(n, s)) continue;
            const std::size_t w = ways(cells, n, s);
            if (w == 0) continue;
            // The index goes in once per way, and again for each further word start that matches,
            // so duplicates here are part of the answer.
            found.names.insert(found.names.end(), w, i);
            found.next.push_back(s + p < n.size() ? n[s + p] : 0);
        }
    }
    std::sort(found.names.begin(), found.names.end());
    sortDistinct(found.next);
    return found;
}

std::vector<char16_t> NameSearchMatcher::findNextChars(const os::SearchPattern& pattern) const {
    const std::size_t p = pattern.cellCount();
    if (p < 3 || p > 63)
        throw std::invalid_argument("NameSearchMatcher: findNextChars takes 3 to 63 positions");
    std::vector<std::vector<char16_t>> cells;
    for (std::size_t i = 0; i < p; ++i) cells.push_back(candidates(pattern, i));
    std::vector<char16_t> next;
    for (const std::u16string& n : names_) {
        for (std::size_t s = 0; s + p <= n.size(); ++s) {
            if (!isWordStart(n, s) || ways(cells, n, s) == 0) continue;
            if (s + p < n.size())
                next.push_back(n[s + p]);
            else if (!extendedByAnother(n))
                next.push_back(0);
        }
    }
    sortDistinct(next);
    return next;
}

}  // namespace search::testing
