/*
 * Answers questions about a fixed table of category rows and the user categories added to it at
 * run time. A number below kRows is a row; kRows + i is the entry users_[i]. The constructor
 * groups the rows into blocks and builds a sorted type index; updateUserCategories then marks the
 * types an atlas holds and collects its named sub-types. Type sets, tree walks and visibility all
 * rest on these two structures. Additions sort users_ again, so a user category's number holds
 * only until the next update or addition.
 */
#include "search/poi/PoiCategories.h"

#include <algorithm>

#include "base/collections/Vector.h"
#include "base/system/Exception.h"
#include "base/text/LocalizedNames.h"
#include "base/text/Translate.h"
#include "map/formats/indexes/ObjectKindIndex.h"
#include "map/formats/indexes/ObjectTypeSet.h"

namespace search {

namespace {

constexpr std::int32_t kRows = PoiCategories::kRowCount;
// The range the type index gives table types: it sorts them behind every
// sub-type of their code.
constexpr std::uint16_t kTableRange = 0xFFFF;

// There is no range check: callers must have made sure that row lies in 0 to kRows - 1.
const PoiCategoryRow& rowAt(std::int32_t row) { return PoiCategories::rows()[row]; }

bool isGroupRow(std::int32_t row) { return rowAt(row).code == PoiCategories::kGroupCode; }

// The skin's -1 ("none") is kept as 65535.
std::uint16_t iconValue(std::int32_t value) { return value < 0 ? 0xFFFF : static_cast<std::uint16_t>(value); }

// The nearest top-level row at or before a row.
std::int32_t topRowOf(std::int32_t row) {
    while (row > 0 && rowAt(row).level != 0) --row;
    return row;
}

// Returns false and leaves the set as it was when there are no types or the copy into the list
// fails. Once copied, the caller's list is emptied.
bool putTypes(PoiCategories::TypeList& types, map::ObjectTypeSet& set, bool included) {
    if (types.empty()) return false;
    os::Vector<map::ObjectKey> list;
    if (!list.append(types.data(), static_cast<std::uint32_t>(types.size()))) return false;
    types.clear();
    return set.setTypes(list, included);
}

}  // namespace

PoiCategories& PoiCategories::instance() {
    static PoiCategories categories;
    return categories;
}

// The blocks are the table's own reading: a block starts at every non-group
// row that does not carry on the key of the row before it, so that two
// categories with one key (the railway terminals and stations) are one.
PoiCategories::PoiCategories() {
    // With keys 7, 7, 8 on three rows in turn, the first two form one block and the third starts
    // the next.
    for (std::int32_t r = 0; r < kRows;) {
        if (isGroupRow(r)) {
            ++r;
            continue;
        }
        const auto position = static_cast<std::int32_t>(blockStarts_.size());
        // Rows are visited in ascending order, so blockStarts_ is sorted as it grows; positionOf
        // searches it by halves and depends on that.
        blockStarts_.push_back(r);
        const std::uint16_t key = rowAt(r).groupKey;
        do {
            // Types start out as present, so until the first update isTypePresent says yes to
            // whatever the table lists.
            types_.push_back({rowAt(r).kind, rowAt(r).code, kTableRange, position, 1});
            ++r;
        } while (r < kRows && rowAt(r).groupKey == key);
    }
    // findType's binary search needs this order by kind and then code. The range is the same for
    // the entries made above, so it decides nothing between them.
    std::sort(types_.begin(), types_.end(), [](const TypeIndexEntry& a, const TypeIndexEntry& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        if (a.code != b.code) return a.code < b.code;
        return a.range < b.range;
    });
}

PoiCategories::~PoiCategories() = default;

// --- Rows and user categories ---

os::String PoiCategories::categoryName(std::int32_t category) const {
    // A row's name is translated at each call, while a user category's name was fixed in one
    // language when it was added.
    if (category >= 0 && category < kRows) return os::tr(rowAt(category).name, rowAt(category).context);
    if (category >= kRows && category - kRows < userCategoryCount())
        return users_[static_cast<std::size_t>(category - kRows)].name;
    return os::String();
}

// Unpacks the display words of the category's row; a user category takes those of its base row.
// The label limit is clamped: with zooms 3 to 10, a limit of 12 becomes 10. The inner maximum
// keeps the clamp's upper bound from falling below its lower one, which std::clamp does not allow.
PoiFilterState PoiCategories::entry(std::int32_t category) const {
    // A number that is neither a row nor a user category keeps row 0 and so gets that row's
    // settings.
    std::int32_t row = 0;
    if (category >= 0 && category < kRows)
        row = category;
    else if (category >= kRows && category - kRows < userCategoryCount())
        row = users_[static_cast<std::size_t>(category - kRows)].baseRow;
    const std::uint32_t* display = rowAt(row).display;
    PoiFilterState state;
    state.zoomMin = static_cast<std::int32_t>(display[0]);
    state.zoomMax = static_cast<std::int32_t>(display[1]);
    // Two flags share this word: 0x0100 means not enabled, but with labels shown.
    state.enabled = static_cast<std::uint8_t>(display[2] & 0xFF);
    state.showLabels = static_cast<std::uint8_t>((display[2] >> 8) & 0xFF);
    // The filter never holds names drawn outside the objects' own range.
    state.labelsZoomMax = std::clamp(static_cast<std::int32_t>(display[3]), state.zoomMin,
                                     std::max(state.zoomMin, state.zoomMax));
    return state;
}

std::int32_t PoiCategories::level(std::int32_t category) const {
    if (category >= 0 && category < kRows) return rowAt(category).level;
    // A user category lies one level below its base row, although that row is not a group.
    if (category >= kRows && category - kRows < userCategoryCount())
        return rowAt(users_[static_cast<std::size_t>(category - kRows)].baseRow).level + 1;
    return 0;
}

bool PoiCategories::isGroup(std::int32_t category) const {
    return category >= 0 && category < kRows && isGroupRow(category);
}

bool PoiCategories::hasUserCategories(std::int32_t row) const {
    return std::any_of(users_.begin(), users_.end(),
                       [row](const UserPoiCategory& u) { return u.baseRow == row; });
}

// Rows ask the icon source at each call, with an empty key; user categories return what was looked
// up when they were added. A row without an icon gives 65535, but an unknown category gives 0.
std::uint16_t PoiCategories::skinValue1(std::int32_t category) const {
    if (category >= 0 && category < kRows) {
        std::int32_t v1 = -1, v2 = -1;
        if (icons_ != nullptr) icons_->iconValues(rowAt(category).code, os::String(), v1, v2);
        return iconValue(v1);
    }
    if (category >= kRows && category - kRows < userCategoryCount())
        return users_[static_cast<std::size_t>(category - kRows)].skinValue1;
    return 0;
}

std::uint16_t PoiCategories::skinValue2(std::int32_t category) const {
    if (category >= 0 && category < kRows) {
        std::int32_t v1 = -1, v2 = -1;
        if (icons_ != nullptr) icons_->iconValues(rowAt(category).code, os::String(), v1, v2);
        return iconValue(v2);
    }
    if (category >= kRows && category - kRows < userCategoryCount())
        return users_[static_cast<std::size_t>(category - kRows)].skinValue2;
    return 0;
}

// --- Types ---

const PoiCategories::TypeIndexEntry* PoiCategories::findType(std::int32_t kind, std::uint16_t code) const {
    // The comparison leaves out the range, so the search stops at the first entry of the kind and
    // code.
    const auto at =
        std::lower_bound(types_.begin(), types_.end(), std::pair(kind, code),
                         [](const TypeIndexEntry& e, const std::pair<std::int32_t, std::uint16_t>& k) {
                             return e.kind != k.first ? e.kind < k.first : e.code < k.second;
                         });
    if (at == types_.end() || at->kind != kind || at->code != code) return nullptr;
    return &*at;
}

bool PoiCategories::isTypePresent(std::int32_t kind, std::uint16_t code) const {
    const TypeIndexEntry* e = findType(kind, code);
    return e != nullptr && e->present != 0;
}

// The result is the first row of the type's block, not the row that lists the type: for a block on
// rows 40 and 41, a type of row 41 gives 40.
std::int32_t PoiCategories::categoryOfType(std::int32_t kind, std::uint16_t code) const {
    const TypeIndexEntry* e = findType(kind, code);
    return e != nullptr ? blockStarts_[static_cast<std::size_t>(e->position)] : -1;
}

// The group is found through one type known to belong to it, so it may move within the table. The
// result is -1 if the table lacks that type.
std::int32_t PoiCategories::geographicGroup() const {
    const std::int32_t states = categoryOfType(0, 0x1400);
    return states < 0 ? -1 : topRowOf(states);
}

bool PoiCategories::isGeographicType(std::int32_t kind, std::uint16_t code) const {
    if (code == kGroupCode) return true;
    const std::int32_t category = categoryOfType(kind, code);
    // Only blocks directly below a top-level row qualify. The -1 that geographicGroup gives when
    // there is no group cannot match either, as topRowOf returns a real row.
    if (category < 0 || rowAt(category).level != 1) return false;
    return topRowOf(category) == geographicGroup();
}

// This and the fuel test below read fixed row numbers, so inserting or moving rows at the head of
// the table changes their answers.
std::uint16_t PoiCategories::passageTypeCode() { return rowAt(5).code; }

bool PoiCategories::isFuelTypeCode(std::uint16_t code) {
    return code == rowAt(3).code || code == rowAt(4).code;
}

// --- Blocks ---

std::int32_t PoiCategories::positionOf(std::int32_t row) const {
    const auto at = std::lower_bound(blockStarts_.begin(), blockStarts_.end(), row);
    // A group row, or a later row of a block, is not a block start and gives -1.
    if (at == blockStarts_.end() || *at != row) return -1;
    return static_cast<std::int32_t>(at - blockStarts_.begin());
}

// Gives the blocks of a category as an inclusive range of positions in blockStarts_. The outputs
// mean something only when the result is true: a row that starts no block leaves -1 in both.
bool PoiCategories::categoryRange(std::int32_t category, std::int32_t& first, std::int32_t& last) const {
    if (category < 0 || category >= kRows || blockStarts_.empty()) return false;
    const std::int32_t lastBlock = blockCount() - 1;
    // Row 0 stands for the whole table, whatever the levels of the rows after it.
    if (category == 0) {
        first = 0;
        last = lastBlock;
        return true;
    }
    if (!isGroupRow(category)) {
        first = last = positionOf(category);
        return first >= 0;
    }
    // Subgroup rows may follow the group directly. They start no block, so the first ordinary row
    // below them is looked up.
    std::int32_t firstRow = category + 1;
    while (firstRow < kRows && isGroupRow(firstRow)) ++firstRow;
    if (firstRow >= kRows) return false;
    const std::int32_t from = positionOf(firstRow);
    if (from < 0) return false;
    const std::uint8_t depth = rowAt(category).level;
    // The group reaches as far as rows lie deeper than it, and the block before the next ordinary
    // row is its last. Take a level 0 group on row 10, a subgroup on 11, level 2 blocks on 12 and
    // 13, a level 0 group on 14 and a block on 15. The first loop stops at 14, the second at 15,
    // and the range runs from the block of row 12 to that of row 13.
    std::int32_t end = firstRow;
    while (end < kRows && rowAt(end).level > depth) ++end;
    while (end < kRows && isGroupRow(end)) ++end;
    std::int32_t to = lastBlock;
    if (end < kRows) {
        const std::int32_t at = positionOf(end);
        if (at < 0 || at - 1 < 0) return false;
        to = at - 1;
    }
    first = from;
    last = to;
    return true;
}

void PoiCategories::appendPositions(std::int32_t category, std::vector<std::int32_t>& out) const {
    // The starting values form an empty range.
    std::int32_t first = 0, last = -1;
    if (!categoryRange(category, first, last)) return;
    for (std::int32_t p = first; p <= last; ++p) out.push_back(p);
}

// Lists the types of all blocks in the category's range. Rows give them with range 0; a user
// category gives its base row's types narrowed to its own sub-type.
void PoiCategories::appendTypes(std::int32_t category, TypeList& out) const {
    std::int32_t row = category;
    std::uint16_t range = 0;
    if (category >= kRows) {
        if (category - kRows < userCategoryCount()) {
            const UserPoiCategory& user = users_[static_cast<std::size_t>(category - kRows)];
            row = user.baseRow;
            range = user.subtype;
        } else {
            // A number past the last user category is taken as a row plus kRows: with no user
            // categories, kRows + 7 means row 7.
            row = category - kRows;
        }
    }
    std::int32_t first = 0, last = -1;
    if (!categoryRange(row, first, last)) return;
    for (std::int32_t p = first; p <= last; ++p) {
        const std::int32_t start = blockStarts_[static_cast<std::size_t>(p)];
        const PoiCategoryRow& head = rowAt(start);
        for (std::int32_t r = start; r < kRows; ++r) {
            const PoiCategoryRow& each = rowAt(r);
            // The first row is taken unconditionally; the ones after it belong to the block while
            // both level and key stay the same.
            if (r != start && (each.level != head.level || each.groupKey != head.groupKey)) break;
            out.push_back({each.kind, each.code, range});
        }
    }
}

bool PoiCategories::appendTypeCodes(std::int32_t category, std::vector<std::uint16_t>& out) const {
    TypeList types;
    appendTypes(category, types);
    // Codes are compared only with those this call added, since types of different kinds can share
    // a code. If out already holds a code, it can still be added once more.
    const std::size_t before = out.size();
    for (const map::ObjectKey& key : types) {
        if (std::find(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(), key.typeCode) ==
            out.end())
            out.push_back(key.typeCode);
    }
    return out.size() > before;
}

// --- Type sets ---

bool PoiCategories::fillTypeSet(std::int32_t category, map::ObjectTypeSet& set) const {
    // Category 0 selects everything, so the set is filled directly instead of from the table's
    // types.
    if (category == 0) {
        set.setAll();
        return true;
    }
    TypeList types;
    appendTypes(category, types);
    // False here tells the caller that the category gave no types or the list could not be made;
    // the set then keeps its former content.
    return putTypes(types, set, true);
}

bool PoiCategories::fillTypeSetFromList(const std::vector<std::int32_t>& categories,
                                        map::ObjectTypeSet& set) const {
    // A single 0 anywhere in the list outweighs the other categories.
    if (std::find(categories.begin(), categories.end(), 0) != categories.end()) {
        set.setAll();
        return true;
    }
    TypeList types;
    for (std::int32_t category : categories) appendTypes(category, types);
    return putTypes(types, set, true);
}

void PoiCategories::removeTypes(std::int32_t category, map::ObjectTypeSet& set) const {
    if (category == 0) {
        set.clear();
        return;
    }
    TypeList types;
    appendTypes(category, types);
    // The result is dropped: a category without types simply removes nothing.
    putTypes(types, set, false);
}

bool PoiCategories::hasObjects(std::int32_t category) const {
    // A user category needs no look at its types; being in the list is enough.
    if (category >= kRows) return category - kRows < userCategoryCount();
    TypeList types;
    appendTypes(category, types);
    for (const map::ObjectKey& key : types) {
        // Until an update sets the count to 0 or more, the query function answers, and without one
        // nothing is held. After an update the present marks decide, even if the atlas gave no
        // types at all.
        const bool held = presentCount_ < 0 ? (hasType_ && hasType_(key.kind, key.typeCode))
                                            : isTypePresent(key.kind, key.typeCode);
        if (held) return true;
    }
    return false;
}

void PoiCategories::setTypeQuery(std::function<bool(std::int32_t kind, std::uint16_t code)> hasType) {
    hasType_ = std::move(hasType);
}

// --- Tree walks ---

std::int32_t PoiCategories::firstChild(bool userChildren, std::int32_t category) const {
    if (category < 0 || category >= kRows) return -1;
    // A group's first child is simply the row after it, so the table must list children directly
    // behind their group.
    if (isGroupRow(category)) return category + 1 < kRows ? category + 1 : -1;
    if (!userChildren || users_.empty()) return -1;
    const auto at =
        std::lower_bound(users_.begin(), users_.end(), category,
                         [](const UserPoiCategory& u, std::int32_t row) {
                             // Compared as unsigned, a negative base row ranks behind all real
                             // rows. users_ must be sorted the same way for this search to work.
                             return static_cast<std::uint32_t>(u.baseRow) < static_cast<std::uint32_t>(row);
                         });
    if (at == users_.end() || at->baseRow != category) return -1;
    return kRows + static_cast<std::int32_t>(at - users_.begin());
}

// Deeper rows are passed over, and a shallower one ends the search because the parent ends there.
// An ordinary row also skips rows with its own key, as they belong to its block: with keys 7, 7, 8
// on one level, the sibling of the first row is the third.
std::int32_t PoiCategories::nextSiblingRow(std::int32_t row) const {
    const PoiCategoryRow& from = rowAt(row);
    const bool group = isGroupRow(row);
    for (std::int32_t r = row + 1; r < kRows; ++r) {
        const PoiCategoryRow& each = rowAt(r);
        if (each.level < from.level) return -1;
        if (each.level > from.level) continue;
        if (!group && each.groupKey == from.groupKey) continue;
        return r;
    }
    return -1;
}

std::int32_t PoiCategories::nextSibling(std::int32_t category) const {
    if (category >= 0 && category < kRows) return nextSiblingRow(category);
    if (category < kRows || category - kRows >= userCategoryCount()) return -1;
    const auto index = static_cast<std::size_t>(category - kRows);
    // Children of one row stand side by side in users_. With base rows 12, 12, 30, the first entry
    // leads to the second, and the second has no sibling.
    if (index + 1 >= users_.size() || users_[index + 1].baseRow != users_[index].baseRow) return -1;
    return category + 1;
}

// With availability set, the street category and categories without objects are hidden. Without
// it, objects play no part and the row's kind decides: anything but kind 0 is hidden.
bool PoiCategories::isHidden(bool availability, std::int32_t row, std::int32_t category) const {
    if (availability) return category == streetCategory() || !hasObjects(category);
    return row < 0 || row >= kRows || rowAt(row).kind != 0;
}

namespace {

// The row a category stands on: its own, or a user category's base row.
std::int32_t rowOfCategory(const PoiCategories& categories, std::int32_t category) {
    // User numbers are not checked here; the callers pass on what firstChild and nextSibling
    // returned.
    if (category < PoiCategories::kRowCount) return category;
    return categories.userCategories()[static_cast<std::size_t>(category - PoiCategories::kRowCount)].baseRow;
}

}  // namespace

// The search begins behind the given category, which is itself not tested. secondCode is written
// only when a category is found; for a user category it comes from the base row.
std::int32_t PoiCategories::nextVisible(bool availability, std::int32_t category,
                                        std::uint16_t& secondCode) const {
    for (std::int32_t c = nextSibling(category); c >= 0; c = nextSibling(c)) {
        const std::int32_t row = rowOfCategory(*this, c);
        if (!isHidden(availability, row, c)) {
            secondCode = rowAt(row).secondCode;
            return c;
        }
    }
    return -1;
}

std::int32_t PoiCategories::firstVisibleChild(bool availability, std::int32_t category,
                                              std::uint16_t& secondCode) const {
    if (category >= kRows) return -1;
    // The flag has a second use here: only with availability set do user categories count as
    // children of an ordinary row.
    const std::int32_t child = firstChild(availability, category);
    if (child < 0) return -1;
    const std::int32_t row = rowOfCategory(*this, child);
    if (!isHidden(availability, row, child)) {
        secondCode = rowAt(row).secondCode;
        return child;
    }
    return nextVisible(availability, child, secondCode);
}

// --- Updates ---

// Stable, so that of two sub-types alike the first reported is the one kept.
void PoiCategories::sortUsers() { std::stable_sort(users_.begin(), users_.end()); }

void PoiCategories::updateUserCategories(std::uint16_t language, const PoiSubtypeSource* subtypes,
                                         std::unique_ptr<map::ObjectKindCursor> types) {
    // Everything from the previous atlas is reset before the null check, so a call without a
    // cursor leaves no user categories and no type marked as present.
    users_.clear();
    presentCount_ = 0;
    // Numbers for entries added later begin above the source's count: 40 sub-types make 41 the
    // first.
    nextSubtype_ = static_cast<std::uint16_t>(subtypes != nullptr ? subtypes->subtypeCount() + 1 : 1);
    for (TypeIndexEntry& e : types_) e.present = 0;
    if (types == nullptr) return;
    try {
        walkAtlasTypes(language, subtypes, *types);
    } catch (const os::Exception&) {
        // A damaged type table ends the walk; what it gave so far stays, so
        // that the categories answer as far as the atlas could tell.
    }
    // Entries that are alike must be neighbours for the loop below, which compares each one with
    // just the last one kept.
    sortUsers();
    // Maps that name one sub-type alike give it once.
    std::vector<UserPoiCategory> kept;
    kept.reserve(users_.size());
    for (UserPoiCategory& user : users_) {
        if (!kept.empty() && kept.back().baseRow == user.baseRow && kept.back().name.equals(user.name))
            continue;
        // The entry is moved out only after the comparison has read its name.
        kept.push_back(std::move(user));
    }
    users_ = std::move(kept);
}

void PoiCategories::walkAtlasTypes(std::uint16_t language, const PoiSubtypeSource* subtypes,
                                   map::ObjectKindCursor& types) {
    for (const map::ObjectKey* key = types.current(); key != nullptr; key = types.next()) {
        auto* e = const_cast<TypeIndexEntry*>(findType(key->kind, key->typeCode));
        if (e == nullptr) continue;
        // The cursor can give a type several times with different sub-types; testing the mark
        // first makes presentCount_ count it once.
        if (e->present == 0) {
            e->present = 1;
            ++presentCount_;
        }
        // This comes after the marking, so a type without a usable sub-type still counts as
        // present and merely adds no user category.
        if (subtypes == nullptr || key->subtype == 0 || key->subtype == 0xFFFF) continue;
        const os::LocalizedNames* names = subtypes->subtypeNames(key->subtype);
        if (names == nullptr) continue;
        UserPoiCategory user;
        user.baseRow = blockStarts_[static_cast<std::size_t>(e->position)];
        user.subtype = key->subtype;
        user.name = names->get(language);
        user.value = 0xFFFF;
        std::int32_t v1 = -1, v2 = -1;
        if (icons_ != nullptr) icons_->iconValues(key->typeCode, subtypes->subtypeKey(key->subtype), v1, v2);
        user.skinValue1 = iconValue(v1);
        user.skinValue2 = iconValue(v2);
        // Only a real 0 is replaced by the base row's key. A missing icon has become 65535 by now
        // and stays.
        if (user.skinValue2 == 0) user.skinValue2 = rowAt(user.baseRow).groupKey;
        users_.push_back(std::move(user));
    }
}

// Adds one entry below a row, outside the atlas walk. The row is not checked against the table,
// except before its icons are looked up.
void PoiCategories::addUserCategory(std::int32_t baseRow, const os::String& name, const os::String& key,
                                    std::uint16_t value) {
    UserPoiCategory user;
    user.baseRow = baseRow;
    // An empty key gives sub-type 0, and appendTypes then yields the same types as for the base
    // row itself, which suits an entry such as "All". A keyed entry uses up a number: if the next
    // is 41, it gets 41 and the one after it 42.
    user.subtype = key.isEmpty() ? 0 : nextSubtype_++;
    user.name = name;
    user.value = value;
    if (!key.isEmpty() && baseRow >= 0 && baseRow < kRows) {
        std::int32_t v1 = -1, v2 = -1;
        if (icons_ != nullptr) icons_->iconValues(rowAt(baseRow).code, key, v1, v2);
        user.skinValue1 = iconValue(v1);
        user.skinValue2 = iconValue(v2);
        // A 0 in the second value makes both values fall back to the row's icon, so the pair is
        // not mixed from two sources.
        if (user.skinValue2 == 0) {
            user.skinValue2 = skinValue2(baseRow);
            user.skinValue1 = skinValue1(baseRow);
        }
    }
    users_.push_back(std::move(user));
    // Sorting at once keeps firstChild and nextSibling usable between additions, but it can shift
    // the numbers of entries already there.
    sortUsers();
}

// --- map::PoiCategoriesSeam ---

std::uint32_t PoiCategories::count() const { return static_cast<std::uint32_t>(kRows + userCategoryCount()); }

// True when the selection contains none of the geographic group's types. If the table has no such
// group, appendTypes adds nothing for -1 and the answer is true as well.
bool PoiCategories::generalTypeSetEmpty(map::ObjectTypeSet& selection) const {
    TypeList types;
    appendTypes(geographicGroup(), types);
    return std::none_of(types.begin(), types.end(), [&selection](const map::ObjectKey& key) {
        return selection.contains(key.kind, key.typeCode);
    });
}

}  // namespace search
