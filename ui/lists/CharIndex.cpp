/*
 * Each letter set is sorted on its own, so a character found in both stays in both.
 */
#include "ui/lists/CharIndex.h"

#include <algorithm>

namespace ui {

namespace {

void sortUniqueSet(std::vector<char16_t>& set) {
    std::sort(set.begin(), set.end());
    // unique drops only adjacent repeats, hence the sort first.
    set.erase(std::unique(set.begin(), set.end()), set.end());
}

}  // namespace

void CharIndex::sortUnique() {
    sortUniqueSet(nextLetters);
    sortUniqueSet(otherLetters);
}

}  // namespace ui
