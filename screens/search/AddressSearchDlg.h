// The "By Address" screen: a postal address found level by level (country,
// region, parish, city or ZIP, district, street) and on the chosen street a
// building or a crossing.  Page 0 is the form with one row per level; pages
// 1 to 6 are the level lists and page 7 the list of the street's buildings
// or crossings.  Every list is a query of the current map within the object
// chosen one level up, and every choice and typed text is kept in the
// settings so that the screen opens again with the same choices.
//
// Which levels a country has comes from its 12-bit address format value F:
// present = F & 0xF; visible = present & (F >> 4 & 0xF, or 4 when that is
// 0); skippable = present & ~(F >> 8 & 0xF, or 4 when that is 0).
//
// Built by its caller, run modally, destroyed after it returns.  While it
// exists, memory holders of class 4 are spared by the first pass of a
// memory release.  Application thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "map/formats/objects/ObjectInfo.h"
#include "screens/search/SearchResultList.h"
#include "screens/search/StreetObjectRecord.h"
#include "ui/controls/ImageListItems.h"
#include "ui/dialogs/StdDlg.h"

namespace app {
struct MapClosingEvent;
}  // namespace app

namespace map {
class FoundObjectIterator;
class MapObject;
}  // namespace map

namespace os {
class EventConnections;
}  // namespace os

namespace ui {
class FilteredListWidget;
class StackedLayout;
}  // namespace ui

namespace screens {

// The levels' availability from a country's address format value.
struct AddressMasks {
    static constexpr std::int32_t kUnknown = -1;

    // 4 bits each, for the levels 1 to 4; -1 until a country is known.
    std::int32_t present = kUnknown;
    std::int32_t visible = kUnknown;
    std::int32_t skippable = kUnknown;

    static AddressMasks fromFormat(std::uint32_t format);
    // Levels 0 and 5 always; 1 to 4 by bit level - 1 of the visible mask;
    // nothing beyond 5.
    bool available(std::int32_t level) const;
    bool isPresent(std::int32_t level) const;
    bool operator==(const AddressMasks&) const = default;
};

// One building or crossing of the street-object list.
struct StreetItem {
    map::ObjectInfo info;
    std::uint32_t mapNumber = 0;
    std::uint32_t objectIndex = 0;
    std::uint32_t kind = 0;
    std::uint16_t typeCode = 0;
    os::Point position;
    // What the row shows: the name, or for a numbered house without one its
    // house-number text (it is then listed as kind 2, type 19).
    os::String displayName;
    bool numberedHouse = false;
    // The name in the search's language, when the map gave another.
    os::String searchLanguageName;

    // The record the settings keep for it.
    StreetObjectRecord record() const;
    // Whether a stored record names this item (map number, index, kind,
    // type code, position, and for a numbered house its number).
    bool matches(const StreetObjectRecord& record) const;
};

// The street-object list's model: the street's buildings (kind 0) or
// crossings (kind 1), fetched from the map's iterator only as far as the
// list reaches.
class AddressItemList : public ui::FilteredItemSource {
public:
    static constexpr std::int32_t kBuildings = 0;
    static constexpr std::int32_t kCrossings = 1;
    static constexpr std::int32_t kMinimumRows = 5;

    AddressItemList(AddressQueries& queries, std::int32_t type);
    ~AddressItemList() override;

    // The street the items belong to (not owned).
    void setStreet(map::MapObject* street) { street_ = street; }
    map::MapObject* street() const { return street_; }
    std::int32_t type() const { return type_; }
    void setType(std::int32_t type);

    // Runs the query when the typed text or the street changed; selects the
    // first item or the one named nameToSelect; sets the empty text.
    void fillResults(const os::SearchPattern& pattern, ui::CharIndex& letters,
                     const os::String& nameToSelect);
    // Takes the iterator and fetches more than max(5, rows per screen)
    // items or until it ends.
    void setIterator(std::unique_ptr<map::FoundObjectIterator> items);
    // Fetches until row i is there; whether it is.
    bool ensureRow(std::int32_t i);
    const StreetItem* item(std::int32_t row);
    // The row whose record matches, -1 when none (fetches to the end).
    std::int32_t findRecord(const StreetObjectRecord& record);

    void filter(const os::SearchPattern& pattern, ui::CharIndex& letters) override;
    std::int32_t count() override { return static_cast<std::int32_t>(items_.size()); }
    std::int32_t loadMore() override;
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

    // The texts of a row: the name (a crossing's own name with its name in
    // the search's language), and for a building that shares its name with
    // a neighbouring row the start of its address description.
    void rowTexts(std::int32_t row, os::String& main, os::String& second);
    const os::String& lastText() const { return lastText_; }
    std::uint32_t queryCount() const { return queryCount_; }
    // Forgets the last query, so that the next fill asks the map again.
    void reset();

private:
    void fetch(std::int32_t want);

    AddressQueries& queries_;
    std::int32_t type_;
    map::MapObject* street_ = nullptr;
    map::MapObject* lastStreet_ = nullptr;
    os::String lastText_;
    bool queried_ = false;
    std::uint32_t queryCount_ = 0;
    std::unique_ptr<map::FoundObjectIterator> iterator_;
    std::vector<StreetItem> items_;
    std::uint8_t atEnd_ = 1;
    std::uint16_t searchLanguage_ = 0xFFFF;
};

// A row of the form: its icon button and its two-line value item.
class AddressFormRow : public ui::DataListItem {
public:
    AddressFormRow(ui::Widget* parent, std::int32_t row);

    void setTexts(const os::String& first, const os::String& second);
    const os::String& firstLine() const { return first_; }
    const os::String& secondLine() const { return second_; }
    std::int32_t row() const { return row_; }
    void paint(graphics::Canvas& canvas) override;
    void setSize(const ui::Size& size) override;
    // The button that takes the row's object as the result; the form
    // places it beside the row.
    ui::ImageButton* iconButton() const { return icon_; }
    void setIconButton(ui::ImageButton* button) { icon_ = button; }

private:
    std::int32_t row_;
    os::String first_;
    os::String second_;
    ui::ImageButton* icon_ = nullptr;
};

// What the screen does with a result it does not hand back: shows it on the
// map as an object card and records it in the search history.
class AddressResultPresenter {
public:
    virtual ~AddressResultPresenter() = default;
    // A level object (country to street) at its point and scale level (-1:
    // none known).
    virtual void showMapObject(map::MapObject& object, const os::String& name, const os::Point& point,
                               std::int32_t scaleLevel) = 0;
    // A building or crossing of the street.
    virtual void showStreetItem(const map::ObjectInfo& info, std::int32_t scaleLevel) = 0;
};

// The program's presenter: the object card on the map and the entry in the
// search history, through the picks of the object dialogs.  A building or
// crossing is recorded as a street line with its house number.
class PickingPresenter final : public AddressResultPresenter {
public:
    void showMapObject(map::MapObject& object, const os::String& name, const os::Point& point,
                       std::int32_t scaleLevel) override;
    void showStreetItem(const map::ObjectInfo& info, std::int32_t scaleLevel) override;
};

class AddressSearchDlg : public ui::StdDlg {
public:
    static constexpr std::int32_t kRowCount = 8;
    static constexpr std::int32_t kLevelCount = 6;
    static constexpr std::int32_t kStreetLevel = 5;
    static constexpr std::int32_t kStreetObjectPage = 7;
    static constexpr std::int32_t kBuildingRow = 7;
    static constexpr std::int32_t kCrossingRow = 8;
    // The memory-holder class the screen protects while it exists.
    static constexpr std::uint32_t kProtectedClass = 4;
    // The street's handle is kept in chunks of this many bytes.
    static constexpr std::uint32_t kChunkSize = 2048;

    // pick: the caller wants the address back ("Central point") instead of
    // seeing it on the map.  queries and presenter are borrowed.
    AddressSearchDlg(AddressQueries& queries, AddressResultPresenter& presenter, bool pick);
    ~AddressSearchDlg() override;

    // Without address data on the map, the warning box; else the screen run
    // modally without the pick flag.  Whether it ended with a result.
    static bool run(AddressQueries& queries, AddressResultPresenter& presenter);
    // The Find menu's entry: over the current map (normally the atlas), its
    // results shown through the picks.
    static bool run();

    // --- the form's operations ---
    virtual void refresh();
    // Row 0: the deepest row with an object.
    virtual void takeResult(std::int32_t row);
    virtual void itemChosen(std::int32_t page, std::int32_t row);
    void back() override;

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // Opens the list of a form row (1 to 8).
    void openRow(std::int32_t row);
    void storeState();
    // The level whose list row r (1 to 6) shows: r - 1.
    bool levelAvailable(std::int32_t level) const { return masks_.available(level); }
    // The object of level (or of the hidden levels right below it); null when none.
    map::MapObject* levelObjectShown(std::int32_t level) const;
    map::MapObject* levelObject(std::int32_t level) const { return levels_[static_cast<std::size_t>(level)]; }
    const std::optional<StreetItem>& streetObject() const { return streetObject_; }
    const AddressMasks& masks() const { return masks_; }
    std::int32_t currentPage() const;
    bool rowEnabled(std::int32_t row) const;
    AddressFormRow* formRow(std::int32_t row) const { return rows_[static_cast<std::size_t>(row - 1)]; }
    SearchResultList* levelList(std::int32_t level) const { return lists_[static_cast<std::size_t>(level)]; }
    ui::FilteredListWidget* streetObjectList() const { return streetObjectList_; }
    AddressItemList& streetObjectModel() { return *itemModel_; }
    ui::ImageButton* resultButton() const { return resultButton_; }
    ui::ImageButton* backButton() const { return backButton_; }

    // After a pick: the chosen object's information, its point and name.
    bool hasResult() const { return hasResult_; }
    const map::ObjectInfo& resultRecord() const { return result_; }
    // The point of a level object and the scale level that shows it (-1:
    // none): its position, or when a coordinate is 0 the center of its
    // bounds (across the 180th meridian: half a turn further, at the
    // maximum scale level - 2).  False for all-zero bounds.
    static bool objectPoint(map::MapObject& object, AddressQueries& queries, os::Point& point,
                            std::int32_t& scaleLevel);

private:
    void buildPages();
    void restoreState();
    void clearFrom(std::int32_t level);
    void setCountry(map::MapObject* country);
    void recomputeMasks();
    void configureLists();
    std::int32_t nearestAvailableAbove(std::int32_t level) const;
    std::int32_t deepestRow() const;
    void fillResultRecord(std::int32_t row);
    os::String objectName(map::MapObject& object) const;
    void onMapClosing(app::MapClosingEvent& event);

    AddressQueries& queries_;
    AddressResultPresenter& presenter_;
    ui::StackedLayout* pages_ = nullptr;
    ui::Widget* form_ = nullptr;
    std::array<AddressFormRow*, kRowCount> rows_{};
    std::array<std::unique_ptr<NameCursorAdapter>, kLevelCount> models_;
    std::array<SearchResultList*, kLevelCount> lists_{};
    std::unique_ptr<AddressItemList> itemModel_;
    ui::FilteredListWidget* streetObjectList_ = nullptr;
    ui::ImageButton* resultButton_ = nullptr;
    ui::ImageButton* backButton_ = nullptr;
    std::array<map::MapObject*, kLevelCount> levels_{};
    std::optional<StreetItem> streetObject_;
    map::ObjectInfo result_;
    bool hasResult_ = false;
    AddressMasks masks_;
    std::int32_t chosenRow_ = 0;
    bool pick_;
    std::int32_t deepestLevel_ = kLevelCount;
    std::unique_ptr<os::EventConnections> connections_;
};

// Why the address search is opened.
enum class AddressSearchPurpose {
    // From the Find menu: the result is shown on the map.
    kFind,
    // For the search area or a waypoint: the chosen point comes back.
    kPickCenter,
};

// The address search for a purpose.  For kPickCenter the chosen point and
// name go to point and name (when given) and the answer is whether one was
// chosen; for kFind, whether the screen ended with a result.
bool runAddressSearch(AddressSearchPurpose purpose, AddressQueries& queries,
                      AddressResultPresenter& presenter, os::Point* point = nullptr,
                      os::String* name = nullptr);
// The same over the current map and the picks; without a map, the warning
// box of a map without addresses.
bool runAddressSearch(AddressSearchPurpose purpose, os::Point* point = nullptr, os::String* name = nullptr);

}  // namespace screens
