// What the atlas's searches need of the search code above the map area: the
// point-of-interest categories, the readers of a group's name and category
// indexes, and the cursor that merges the results of several sources by
// score.  The search area installs its categories and readers at start-up;
// until it does there are no categories and no group index can be read, and
// the maps then match names themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/objects/FoundObject.h"

namespace map {

class GroupCategoryIndexReader;
class GroupNameIndexReader;
class ObjectTypeSet;

// A category added at run time below a row of the category table: a
// sub-type the atlas's maps report for a type, or an entry the application
// adds (the hotel booking service, "All").  The table keeps them sorted by
// this order.
struct UserPoiCategory {
    // The table row it hangs under.
    std::int32_t baseRow = 0;
    // 0 for entries the application adds without a key.
    std::uint16_t subtype = 0;
    std::uint16_t skinValue2 = 0;
    std::uint16_t skinValue1 = 0;
    // 65535 for atlas sub-types, 1 for the booking service's entry, 0 for "All".
    std::uint16_t value = 0;
    os::String name;

    // By base row (unsigned), then value, then name in UTF-16 units, case
    // and all.
    friend bool operator<(const UserPoiCategory& a, const UserPoiCategory& b) {
        const auto rowA = static_cast<std::uint32_t>(a.baseRow), rowB = static_cast<std::uint32_t>(b.baseRow);
        if (rowA != rowB) return rowA < rowB;
        if (a.value != b.value) return a.value < b.value;
        return a.name.less(b.name);
    }
};

class PoiCategoriesSeam {
public:
    virtual ~PoiCategoriesSeam() = default;

    // The installed table, else one without categories.
    static PoiCategoriesSeam& instance();
    // Not owned; null puts the empty table back.
    static void install(PoiCategoriesSeam* categories);
    // The installed table; null while the empty one serves.
    static PoiCategoriesSeam* installed();

    virtual std::uint32_t count() const = 0;
    // The category of a type; -1 for a type no category holds.
    virtual std::int32_t categoryOf(std::int32_t kind, std::uint16_t code) const = 0;
    // Adds the types of a category to out; false for an unknown category.
    virtual bool fillTypeSet(std::uint32_t category, ObjectTypeSet& out) const = 0;
    // Whether the type set made from the general category (kind 0, code
    // 5120, taken up to its top-level group) and selection is empty.
    virtual bool generalTypeSetEmpty(ObjectTypeSet& selection) const = 0;

    // The distinct types of selection that some category holds.
    std::uint32_t namedCategories(ObjectTypeSet& selection) const;

protected:
    PoiCategoriesSeam() = default;
};

// Makes the readers of a group's name and category indexes, whose layout
// belongs to the search code.
class GroupIndexReaders {
public:
    virtual ~GroupIndexReaders() = default;

    // Null until the search code installs its readers.  Not owned.
    static GroupIndexReaders* installed();
    static void install(GroupIndexReaders* readers);

    virtual std::unique_ptr<GroupNameIndexReader> makeNameIndexReader() = 0;
    virtual std::unique_ptr<GroupCategoryIndexReader> makeCategoryIndexReader() = 0;

protected:
    GroupIndexReaders() = default;
};

// A search's estimate of the best score a map can give: metres from the
// reference point to the map's bounds, 0 inside them.
float searchScoreEstimate(const os::Point& reference, const os::Rect& bounds);

// The score by which results are merged: the found object's distance.
inline float searchScore(const FoundObject& found) { return found.distance(); }

// One source of a merged search: it hands its results out in ascending
// score.  start is called once per search before the first result.
class SearchResultSource {
public:
    explicit SearchResultSource(const os::Rect& bounds) : bounds_(bounds) {}
    virtual ~SearchResultSource();
    SearchResultSource(const SearchResultSource&) = delete;
    SearchResultSource& operator=(const SearchResultSource&) = delete;

    // Null when the source has nothing (more).
    virtual FoundObject* current() = 0;
    virtual FoundObject* next() = 0;

    const os::Rect& bounds() const { return bounds_; }
    // Only while started.
    SearchRequest& request() { return *request_; }
    std::uint32_t word(int i) const { return words_[i & 1]; }
    void stop() { started_ = false; }
    // Keeps a and b (also as the request's context words) and a copy of
    // the request; true.
    virtual bool start(std::uint32_t a, std::uint32_t b, const SearchRequest& request);
    bool isStarted() const { return started_; }

private:
    os::Rect bounds_;
    bool started_ = false;
    std::optional<SearchRequest> request_;
    std::uint32_t words_[2] = {0, 0};
};

// Merges the sources by the score of their current results: the best
// current result of all sources is the cursor's.  The sources are started
// with the request on first use, so that their errors reach the caller of
// current or next.
class MergingSearchCursor final : public FoundObjectStream {
public:
    MergingSearchCursor(std::vector<std::unique_ptr<SearchResultSource>>&& sources, const os::Point& center,
                        const os::Rect& area, ObjectTypeSet* typeSelection, const os::SearchPattern& query,
                        os::String* hints, std::uint32_t value);
    ~MergingSearchCursor() override;

    FoundObject* current() override;
    FoundObject* next() override;

    std::size_t sourceCount() const { return sources_.size(); }
    SearchResultSource& source(std::size_t i) { return *sources_[i]; }

private:
    void startSources();
    // The source of the best current result; npos when none has one.
    std::size_t best();

    std::vector<std::unique_ptr<SearchResultSource>> sources_;
    os::Rect area_;
    SearchRequest request_;
    bool started_ = false;
};

}  // namespace map
