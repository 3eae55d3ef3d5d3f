// The point-of-interest category tree: 539 built-in rows (groups and the
// categories inside them, each tied to the object types it covers) and,
// after them, the user categories that the open atlas reports as sub-types
// or that the application adds (the hotel booking service and "All" under
// the hotel category).  Category numbers below 539 are rows; 539 + i is the
// i-th user category in its sorted order.
//
// The rows are generated at build time from PoiCategoryRows.txt beside this
// header; the tree is interpreted by its blocks only: a block is a run of
// non-group rows with one group key, and every search, filter and warning
// asks for the types of a category through the blocks it spans.
//
// No operation raises an error: an unknown category or type gives an empty
// name, an empty range, -1 or false.  Application thread only; no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "map/atlas/SearchServices.h"
#include "map/formats/indexes/ObjectSelection.h"

namespace os {
class LocalizedNames;
}
namespace map {
class ObjectKindCursor;
class ObjectTypeSet;
}  // namespace map

namespace search {

using map::UserPoiCategory;

// How a category is drawn by default, and the form in which the POI filter
// exchanges its per-category values.  Scale levels run from 0 to the map
// view's last level.
struct PoiFilterState {
    std::int32_t zoomMin = 0;
    std::int32_t zoomMax = 0;
    // 1: the objects are drawn.
    std::uint8_t enabled = 0;
    // 1: their names are drawn.
    std::uint8_t showLabels = 0;
    std::int32_t labelsZoomMax = 0;

    friend bool operator==(const PoiFilterState&, const PoiFilterState&) = default;
};

// One built-in row.
struct PoiCategoryRow {
    // 0 (top), 1 or 2.
    std::uint8_t level;
    // Shared by the rows of one category; 65535 for "All types", 15000 and
    // up for the groups and a few fixed categories, whose key - 15000 is also
    // their picture's number among the category pictures.
    std::uint16_t groupKey;
    const char16_t* name;
    // The translation context; only row 1 has one.
    const char16_t* context;
    // 0 point, 1 line, 2 area.
    std::int32_t kind;
    // 65535 marks a group row, which holds no type.
    std::uint16_t code;
    // Handed to the callers of the visible-tree walk: 1 for the metro
    // stations, 0 elsewhere.
    std::uint16_t secondCode;
    // {zoomMin, zoomMax, show byte | labels byte << 8, labelsZoomMax}.
    std::uint32_t display[4];
};

// What the open atlas says of the sub-types its maps use.
class PoiSubtypeSource {
public:
    virtual ~PoiSubtypeSource() = default;
    virtual std::uint32_t subtypeCount() const = 0;
    // The names of a sub-type number; null for none.
    virtual const os::LocalizedNames* subtypeNames(std::uint16_t subtype) const = 0;
    // The sub-type's key text, which the skin's icons are looked up by.
    virtual os::String subtypeKey(std::uint16_t subtype) const = 0;
};

// The skin's two values for a point type code and key (empty: the code's
// own icon), -1 where it has none.
class PoiIconValues {
public:
    virtual ~PoiIconValues() = default;
    virtual void iconValues(std::uint16_t code, const os::String& key, std::int32_t& value1,
                            std::int32_t& value2) const = 0;
};

class PoiCategories final : public map::PoiCategoriesSeam {
public:
    static constexpr std::int32_t kRowCount = 539;
    static constexpr std::uint16_t kGroupCode = 0xFFFF;
    static constexpr std::int32_t kFoodGroup = 19;

    // A type triple of the category lists: {kind, code, range}; range 0 is
    // the whole code, else a sub-type number.
    using TypeList = std::vector<map::ObjectKey>;

    // The process-wide table, built on first use.
    static PoiCategories& instance();
    // The built-in rows, row number = index.
    static const PoiCategoryRow* rows();

    PoiCategories();
    ~PoiCategories() override;
    PoiCategories(const PoiCategories&) = delete;
    PoiCategories& operator=(const PoiCategories&) = delete;

    // --- Rows and user categories ---
    std::int32_t userCategoryCount() const { return static_cast<std::int32_t>(users_.size()); }
    const std::vector<UserPoiCategory>& userCategories() const { return users_; }
    // The translated name; a user category's own name; empty out of range.
    os::String categoryName(std::int32_t category) const;
    // The default display of the category as the filter takes it (labels
    // kept within the range); a user category gives its base row's, one out
    // of range row 0's.
    PoiFilterState entry(std::int32_t category) const;
    // The row's level; a user category's base row level + 1; 0 out of range.
    std::int32_t level(std::int32_t category) const;
    bool isGroup(std::int32_t category) const;
    bool hasUserCategories(std::int32_t row) const;
    std::uint16_t skinValue1(std::int32_t category) const;
    std::uint16_t skinValue2(std::int32_t category) const;

    // --- Types ---
    bool isTypePresent(std::int32_t kind, std::uint16_t code) const;
    // The block start row of the block holding the type; -1 for none.
    std::int32_t categoryOfType(std::int32_t kind, std::uint16_t code) const;
    std::int32_t hotelCategory() const { return categoryOfType(0, 0x2B04); }
    std::int32_t parkingCategory() const { return categoryOfType(0, 0x4D00); }
    std::int32_t streetCategory() const { return categoryOfType(1, 0); }
    // "Geograph. objects": the top-level group above the states.
    std::int32_t geographicGroup() const;
    bool isGeographicType(std::int32_t kind, std::uint16_t code) const;
    static std::int32_t foodGroup() { return kFoodGroup; }
    static std::uint16_t passageTypeCode();
    static bool isFuelTypeCode(std::uint16_t code);

    // --- Blocks ---
    std::int32_t blockCount() const { return static_cast<std::int32_t>(blockStarts_.size()); }
    // The row that starts a block position.
    std::int32_t blockStart(std::int32_t position) const {
        return blockStarts_[static_cast<std::size_t>(position)];
    }
    // First and last block position of a category; false for a user
    // category and for a row that starts no block.
    bool categoryRange(std::int32_t category, std::int32_t& first, std::int32_t& last) const;
    void appendPositions(std::int32_t category, std::vector<std::int32_t>& out) const;
    void appendTypes(std::int32_t category, TypeList& out) const;
    // The distinct type codes of the category; false when it has none.
    bool appendTypeCodes(std::int32_t category, std::vector<std::uint16_t>& out) const;

    // --- Type sets ---
    // 0 makes the set take every type; otherwise the category's types are
    // put in, beside what it held.  False when the category covers none.
    bool fillTypeSet(std::int32_t category, map::ObjectTypeSet& set) const;
    // As fillTypeSet over all listed categories together.
    bool fillTypeSetFromList(const std::vector<std::int32_t>& categories, map::ObjectTypeSet& set) const;
    // 0 empties the set; otherwise the category's types are taken out.
    void removeTypes(std::int32_t category, map::ObjectTypeSet& set) const;
    // Whether the atlas holds any of the category's types; before the first
    // update from an atlas each type is asked of hasType.
    bool hasObjects(std::int32_t category) const;
    // Asked while no atlas update has run yet; null: none holds the type.
    void setTypeQuery(std::function<bool(std::int32_t kind, std::uint16_t code)> hasType);

    // --- Tree walks; each gives the category found or -1 ---
    std::int32_t firstChild(bool userChildren, std::int32_t category) const;
    std::int32_t nextSibling(std::int32_t category) const;
    bool isHidden(bool availability, std::int32_t row, std::int32_t category) const;
    // The walks that category lists show; secondCode gets the found row's.
    std::int32_t nextVisible(bool availability, std::int32_t category, std::uint16_t& secondCode) const;
    std::int32_t firstVisibleChild(bool availability, std::int32_t category, std::uint16_t& secondCode) const;

    // --- Updates ---
    // The skin the icon values come from; null: none (values -1).
    void setIconValues(const PoiIconValues* icons) { icons_ = icons; }
    // From the atlas's sub-types (null: none) and its types in ascending
    // order (null: none; taken over and deleted).
    void updateUserCategories(std::uint16_t language, const PoiSubtypeSource* subtypes,
                              std::unique_ptr<map::ObjectKindCursor> types);
    void addUserCategory(std::int32_t baseRow, const os::String& name, const os::String& key,
                         std::uint16_t value);
    // The number of table types the atlas holds; -1 before the first update.
    std::int32_t presentTypeCount() const { return presentCount_; }

    // --- map::PoiCategoriesSeam ---
    // 539 and the user categories.
    std::uint32_t count() const override;
    std::int32_t categoryOf(std::int32_t kind, std::uint16_t code) const override {
        return categoryOfType(kind, code);
    }
    bool fillTypeSet(std::uint32_t category, map::ObjectTypeSet& out) const override {
        return fillTypeSet(static_cast<std::int32_t>(category), out);
    }
    bool generalTypeSetEmpty(map::ObjectTypeSet& selection) const override;

private:
    struct TypeIndexEntry {
        std::int32_t kind;
        std::uint16_t code;
        std::uint16_t range;
        std::int32_t position;
        std::uint8_t present;
    };

    const TypeIndexEntry* findType(std::int32_t kind, std::uint16_t code) const;
    std::int32_t positionOf(std::int32_t row) const;
    bool typePresent(const PoiCategoryRow& row) const;
    void sortUsers();
    // Marks the types the atlas holds and adds its named sub-types.
    void walkAtlasTypes(std::uint16_t language, const PoiSubtypeSource* subtypes,
                        map::ObjectKindCursor& types);
    std::int32_t nextSiblingRow(std::int32_t row) const;

    std::vector<std::int32_t> blockStarts_;
    std::vector<TypeIndexEntry> types_;
    std::vector<UserPoiCategory> users_;
    std::int32_t presentCount_ = -1;
    std::uint16_t nextSubtype_ = 0xFFFF;
    const PoiIconValues* icons_ = nullptr;
    std::function<bool(std::int32_t, std::uint16_t)> hasType_;
};

}  // namespace search
