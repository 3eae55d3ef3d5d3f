/*
 * Keeps texts in a vector in order of addition and threads an AVL tree through it by index, so
 * links stay valid when the vector grows. An addition records its search path, appends the item,
 * then repairs balances from the lowest leaning item down, with at most one rotation. Lookups
 * follow the same comparisons, while walking ignores the tree and moves a cursor over the vector.
 */
#include "map/atlas/TextSet.h"

#include <algorithm>

namespace map {

TextSet::TextSet(std::uint32_t capacity) { items_.reserve(std::max<std::uint32_t>(capacity, 10)); }

void TextSet::reset() {
    cursor_ = -1;
    root_ = 0;
    count_ = 0;
    items_.clear();
}

const TextSet::Item* TextSet::find(const os::String& text) const {
    // After a reset root_ is 0, which names no item, so the count has to be tested first.
    if (count_ == 0) return nullptr;
    for (std::int32_t p = root_; p != -1;) {
        const int c = text.compareRange(items_[p].text);
        if (c == 0) return &items_[p];
        p = c < 0 ? items_[p].left : items_[p].right;
    }
    return nullptr;
}

const TextSet::Item* TextSet::next() {
    if (cursor_ + 1 >= static_cast<std::int32_t>(count_)) {
        // Parking the cursor at the count keeps further calls returning null until an addition or
        // reset sets it back to -1.
        cursor_ = static_cast<std::int32_t>(count_);
        return nullptr;
    }
    return &items_[++cursor_];
}

void TextSet::add(const os::String& text, std::uint8_t value) {
    cursor_ = -1;
    const std::int32_t added = static_cast<std::int32_t>(count_);
    if (count_ == 0) {
        items_.push_back(Item{text, value, -1, -1, 0});
        root_ = 0;
        count_ = 1;
        return;
    }
    // The search path with the side taken at each item; the pivot is the
    // last item on it that leaned either way.
    std::vector<std::int32_t> path;
    std::vector<int> sides;
    std::size_t pivotAt = 0;
    for (std::int32_t p = root_; p != -1;) {
        const int c = text.compareRange(items_[p].text);
        if (c == 0) {
            items_[p].value = value;
            return;
        }
        if (items_[p].balance != 0) pivotAt = path.size();
        path.push_back(p);
        sides.push_back(c < 0 ? -1 : 1);
        p = c < 0 ? items_[p].left : items_[p].right;
    }
    items_.push_back(Item{text, value, -1, -1, 0});
    ++count_;
    child(path.back(), sides.back()) = added;

    // Items below the pivot were level, so each now leans to the side taken.
    for (std::size_t k = pivotAt + 1; k < path.size(); ++k)
        items_[path[k]].balance = static_cast<std::int8_t>(sides[k]);
    const std::int32_t pivot = path[pivotAt];
    const int d = sides[pivotAt];
    Item& top = items_[pivot];
    if (top.balance == 0) {
        top.balance = static_cast<std::int8_t>(d);
        return;
    }
    // The shorter side grew: the height is unchanged, and nothing above needs repair.
    if (top.balance == -d) {
        top.balance = 0;
        return;
    }
    // The pivot now leans two levels to side d: rotate.
    const std::int32_t lower = child(pivot, d);
    std::int32_t newTop;
    if (items_[lower].balance == d) {
        child(pivot, d) = child(lower, -d);
        child(lower, -d) = pivot;
        items_[pivot].balance = 0;
        items_[lower].balance = 0;
        newTop = lower;
    } else {
        // Adding m, c, f comes here with pivot m, lower c and grand f: f becomes the top, with c
        // left and m right.
        const std::int32_t grand = child(lower, -d);
        child(lower, -d) = child(grand, d);
        child(grand, d) = lower;
        child(pivot, d) = child(grand, -d);
        child(grand, -d) = pivot;
        const int g = items_[grand].balance;
        items_[pivot].balance = static_cast<std::int8_t>(g == d ? -d : 0);
        items_[lower].balance = static_cast<std::int8_t>(g == -d ? d : 0);
        items_[grand].balance = 0;
        newTop = grand;
    }
    // The rotated subtree has its old height again, so only the link from above changes.
    if (pivotAt == 0)
        root_ = newTop;
    else
        child(path[pivotAt - 1], sides[pivotAt - 1]) = newTop;
}

bool findText(const std::vector<os::String>& texts, const os::String& text, std::uint32_t& index) {
    for (std::uint32_t i = 0; i < texts.size(); ++i) {
        if (texts[i].equals(text)) {
            index = i;
            return true;
        }
    }
    // The index is left untouched when nothing matches.
    return false;
}

}  // namespace map
