// The list of one level of the address search (country, region, parish,
// city or postcode, district, street): the names the map finds for what the
// user typed, within the object chosen one level up.  The list searches the
// map again only when the typed text or that object changed, reads the
// map's result cursor one screen at a time, and writes each row from the
// object's name in the map language and in its own, with the typed text
// highlighted.  Street names may mark their proper part: the text before
// U+001E and after U+001F (the street type and the like) goes to the second
// line.
//
// Application thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/PatternMatcher.h"
#include "base/text/String.h"
#include "ui/lists/ListWidget.h"
#include "ui/lists/SearchListModel.h"

namespace os {
class EventDispatcher;
}  // namespace os

namespace map {
class FoundObjectIterator;
class MapObject;
}  // namespace map

namespace screens {

// A character range of a text: the part of a name that matched what was typed.
struct TextRange16 {
    std::int32_t start = 0;
    std::int32_t length = 0;
    bool operator==(const TextRange16&) const = default;
};

// A name that may carry the markers of a street's proper part.
class MarkedName {
public:
    static constexpr char16_t kProperStart = u'\x1E';
    static constexpr char16_t kProperEnd = u'\x1F';
    static constexpr std::uint16_t kAbsent = 0xFFFF;

    // The text is not copied and must outlive the view.
    explicit MarkedName(const os::String& text);

    // main: the proper part; second: the prefix, then ", " and the suffix
    // (the suffix alone without a start marker), then ", " and what second
    // held before.  Sets the highlight shift.
    void split(os::String& main, os::String& second);
    // split, with the highlight ranges of the whole name moved to the texts
    // they fall into; a range that crosses a marker is cut at it.  A name
    // without markers stays whole as main, its ranges unchanged.
    void splitHighlighted(const std::vector<TextRange16>& ranges, os::String& main,
                          std::vector<TextRange16>& mainRanges, os::String& second,
                          std::vector<TextRange16>& secondRanges);

    bool hasMarkers() const { return start_ != kAbsent || end_ != kAbsent; }
    std::uint16_t startMarker() const { return start_; }
    std::uint16_t endMarker() const { return end_; }
    std::int32_t highlightShift() const { return highlightShift_; }
    std::int32_t prefixLength() const { return prefixLength_; }
    std::int32_t suffixLength() const { return suffixLength_; }
    std::int32_t middleLength() const { return middleLength_; }

private:
    const os::String& text_;
    std::uint16_t start_ = kAbsent;
    std::uint16_t end_ = kAbsent;
    std::int32_t highlightShift_ = 0;
    std::int32_t prefixLength_ = 0;
    std::int32_t suffixLength_ = 0;
    std::int32_t middleLength_ = 0;
};

// text becomes the part between the first U+001E and the last U+001F;
// prefix and suffix receive what lies outside (empty without the marker).
void splitMarkedName(os::String& text, os::String& prefix, os::String& suffix);

// The map's result cursor of a name search: the current object (null at the
// end) and the step to the next.
class NameResultCursor {
public:
    virtual ~NameResultCursor() = default;
    virtual map::MapObject* current() = 0;
    virtual void advance() = 0;
};

// What the address screens ask of the current map.  Installed by whoever
// owns the atlas; the program's answers come from the atlas.
class AddressQueries {
public:
    // The search kind of the street list.
    static constexpr std::int32_t kStreetSearch = 5;

    virtual ~AddressQueries() = default;

    // The map offers the postal-address search.
    virtual bool hasAddressSearch() = 0;
    // Objects of the search kind (the level) inside parent (null: anywhere)
    // whose names match pattern; next receives the characters that may
    // follow the typed text.  Null when nothing can be searched.
    virtual std::unique_ptr<NameResultCursor> nameSearch(const os::SearchPattern& pattern,
                                                         ui::CharIndex& next, map::MapObject* parent,
                                                         std::int32_t kind) = 0;
    // The buildings (kind 0) or crossings (kind 1) of a street that match
    // pattern, with the characters that may follow; null when none.
    virtual std::unique_ptr<map::FoundObjectIterator> findAddressItems(map::MapObject& street,
                                                                       const os::SearchPattern& pattern,
                                                                       ui::CharIndex& next,
                                                                       std::int32_t kind) = 0;
    // Address data below the object: for a street its buildings (kind 0) or
    // crossings (kind 1), for other objects further levels.
    virtual bool hasAddressData(map::MapObject& object, std::int32_t kind) = 0;
    // The 12-bit address format value of a country.
    virtual std::uint32_t addressFormat(map::MapObject& country) = 0;
    // The description line of an object in a language; detailKind 255 asks
    // for none.
    virtual os::String descriptionText(map::MapObject& object, std::uint16_t language,
                                       std::uint8_t detailKind) = 0;
    // An object kept across runs (mode 1 for streets, with their parent), and
    // the object such bytes name again under parent; null when they do not.
    virtual std::vector<std::uint8_t> serialize(map::MapObject& object, std::int32_t mode) = 0;
    virtual map::MapObject* restore(const std::uint8_t* bytes, std::size_t length,
                                    map::MapObject* parent) = 0;
    // The map view's scale level that shows bounds on the screen, and its
    // most detailed level.
    virtual std::int32_t scaleLevelShowing(const os::Rect& bounds) = 0;
    virtual std::int32_t maxScaleLevel() = 0;
    // The scale level of an object's scale value.
    virtual std::int32_t scaleLevelOf(std::int32_t scaleValue) = 0;
    // Where the map's closing is told (MapClosingEvent); null when nowhere.
    virtual os::EventDispatcher* mapEvents() { return nullptr; }
};

// The model of a level list: rows of map objects drawn as names with their
// description line.  Row objects come from the subclass.
class NameResultAdapter : public ui::SearchListModel {
public:
    static constexpr std::uint8_t kNoDetail = 255;
    static constexpr std::uint16_t kUsEnglish = 1033;

    explicit NameResultAdapter(AddressQueries& queries) : queries_(queries) {}

    virtual map::MapObject* rowObject(std::int32_t row) = 0;

    // The list's typed pattern: the highlighting follows it.
    void filter(const os::SearchPattern& pattern, ui::CharIndex& letters) override;
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    std::int32_t rowHeight() override;

    // What a row shows: the main text, the second line, and the highlighted
    // ranges of each (exposed for the list's own tests and the look).
    struct RowTexts {
        os::String main;
        os::String description;
        std::vector<TextRange16> mainRanges;
        std::vector<TextRange16> descriptionRanges;
    };
    RowTexts rowTexts(map::MapObject& object);

    // Mode 0, no length limit.
    void resetHighlight(const os::SearchPattern& pattern);
    void clearHighlight();
    bool hasHighlight() const { return highlight_.hasQuery(); }
    void setDetailKind(std::uint8_t kind) { detailKind_ = kind; }
    std::uint8_t detailKind() const { return detailKind_; }
    AddressQueries& queries() { return queries_; }

    // The size value of the map symbol for a size class: 0 gives 1, 2 to 18
    // give (19 - c) * 256, anything else 0x1100.
    static std::int32_t symbolSizeValue(std::uint8_t sizeClass);

protected:
    AddressQueries& queries_;
    std::uint8_t detailKind_ = kNoDetail;
    os::PatternMatcher highlight_;
};

// The model over the map's result cursor: rows are read only as far as the
// list reaches, at least five, one screen at a time.
class NameCursorAdapter : public NameResultAdapter {
public:
    static constexpr std::int32_t kMinimumRows = 5;

    explicit NameCursorAdapter(AddressQueries& queries) : NameResultAdapter(queries) {}
    ~NameCursorAdapter() override;

    // Takes the cursor (null drops the old one) and loads the first screen.
    void setSource(std::unique_ptr<NameResultCursor> cursor);
    // Loads rows up to row n; whether row n is there.
    bool ensureRows(std::int32_t n);
    map::MapObject* rowObject(std::int32_t row) override;

    std::int32_t count() override;
    std::int32_t loadMore() override;
    // A cursor is set and has a current object.
    bool canLoadMore();
    bool endReached() const { return endReached_ != 0; }
    bool hasSource() const { return cursor_ != nullptr; }
    std::int32_t loadedCount() const { return static_cast<std::int32_t>(rows_.size()); }
    // The flags word of a row's object (0 outside the rows).
    std::uint32_t rowFlags(std::int32_t row);

private:
    std::unique_ptr<NameResultCursor> cursor_;
    std::vector<map::MapObject*> rows_;
    std::int32_t rowsAsked_ = kMinimumRows;
    std::uint8_t endReached_ = 0;
};

class SearchResultList : public ui::ListWidget {
public:
    // The model and the queries are borrowed; kind is the level index of the
    // saved text and the map's search kind (5 the streets).
    SearchResultList(ui::Widget* parent, NameCursorAdapter* model, AddressQueries& queries, std::int32_t kind,
                     std::uint16_t language);

    // Searches when the text or the parent changed, or on the first fill.
    void fill();
    // With refill, a parent other than the previous one clears the typed
    // text and fills again.
    void setParent(map::MapObject* object, bool refill);
    bool needsRefill() const;
    // Empties the typed text, the next characters and the model's rows.
    void clear();
    // The saved text of this level ("PAItemSearch") becomes the typed text.
    void restoreTypedText();
    // The model's object at its selected row; null when none.
    map::MapObject* currentObject();

    // The typed text changed: the search runs here, not in the model.
    ui::CharIndex& filter() override;
    void preparePattern() override;

    map::MapObject* parentObject() const { return parent_; }
    const os::String& lastText() const { return lastText_; }
    std::int32_t levelIndex() const { return levelIndex_; }
    void setLevelIndex(std::int32_t index) { levelIndex_ = index; }
    std::int32_t searchKind() const { return kind_; }
    void setSearchKind(std::int32_t kind) { kind_ = kind; }
    bool filled() const { return filled_ != 0; }
    NameCursorAdapter* nameModel() const { return model_; }
    // How many times the map was asked (a repeated text asks nothing).
    std::uint32_t searchCount() const { return searchCount_; }

private:
    NameCursorAdapter* model_;
    AddressQueries& queries_;
    map::MapObject* parent_ = nullptr;
    map::MapObject* lastParent_ = nullptr;
    os::String lastText_;
    std::int32_t levelIndex_;
    std::int32_t kind_;
    std::uint8_t filled_ = 0;
    std::uint32_t searchCount_ = 0;
};

}  // namespace screens
