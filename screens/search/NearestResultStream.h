// The stream of found objects behind the nearest-places list, ordered by
// distance: a cursor that collapses repeated reports of one map object, an
// online source that turns the online points-of-interest service's cached
// hotels into found objects, a merger that interleaves both by distance and
// folds an online hotel into the map's copy of the same place, and the list
// model that pulls rows from the stream only as far as the user scrolls.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/ObjectInfo.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "ui/lists/SearchListModel.h"

namespace os {
class SearchPattern;
}

namespace os {
class PatternMatcher;
}

namespace map {
class ObjectTypeSet;
}

namespace screens {

// Every stream of the nearest list: a found-object iterator that can start
// again, may still be waiting for results, and can be told which object
// the list wants to find again.
class FoundObjectSource : public map::FoundObjectIterator {
public:
    ~FoundObjectSource() override;
    virtual void rewind() = 0;
    // More objects may still arrive later (online results not yet there).
    virtual bool isPending() = 0;
    // Not owned; null: nothing is sought.
    virtual void setRemembered(const map::ObjectInfo* item) = 0;

protected:
    FoundObjectSource() = default;
};

// Over one map result stream: a map object reported several times in a
// row (by several maps of the atlas, say) is handed out once, with the copy
// that has a name in the name language.  Everything handed out is kept, so
// a rewound cursor reads it again without asking the maps.
class NearestDedupCursor final : public FoundObjectSource {
public:
    NearestDedupCursor(std::unique_ptr<map::FoundObjectIterator> source, std::uint16_t language);
    ~NearestDedupCursor() override;

    map::FoundObject* current() override;
    map::FoundObject* next() override;
    void rewind() override { position_ = 0; }
    bool isPending() override { return false; }
    void setRemembered(const map::ObjectInfo*) override {}

    std::size_t historySize() const { return history_.size(); }

private:
    map::FoundObject* take();
    void advance();
    // The next object of the wrapped stream with its repeats folded in;
    // null at the end.
    map::FoundObject* collapse();

    // Our copy of the wrapped stream's current object, until taken.
    map::FoundObject* current_ = nullptr;
    std::unique_ptr<map::FoundObjectIterator> source_;
    std::vector<map::FoundObject*> holding_;
    std::vector<map::FoundObject*> lookAhead_;
    std::uint16_t language_;
    std::vector<map::FoundObject*> history_;
    std::uint32_t position_ = 0;
};

// A source over a vector of found objects (returned to the pool with it).
class FoundObjectVectorSource : public FoundObjectSource {
public:
    // Not owned; null admits every type.
    explicit FoundObjectVectorSource(const map::ObjectTypeSet* types);
    ~FoundObjectVectorSource() override;

    map::FoundObject* current() override;
    map::FoundObject* next() override;
    void rewind() override { index_ = 0; }
    bool isPending() override { return false; }
    void setRemembered(const map::ObjectInfo*) override {}

    std::size_t size() const { return objects_.size(); }

protected:
    // Takes the object.
    void append(map::FoundObject* object) { objects_.push_back(object); }
    void clearObjects();

    std::uint32_t index_ = 0;
    std::vector<map::FoundObject*> objects_;
    const map::ObjectTypeSet* types_;
};

// The query of the online list: the search center and the typed text.
struct OnlinePoiQuery {
    os::Point center;
    os::String text;

    friend bool operator==(const OnlinePoiQuery& a, const OnlinePoiQuery& b) {
        return a.center == b.center && a.text == b.text;
    }
};

// An online record with the bits of the values it carries.
struct OnlinePoiRecord {
    // Name, address and position are always wanted.
    static constexpr std::uint32_t kHasName = 0x01;
    static constexpr std::uint32_t kHasAddress = 0x04;
    static constexpr std::uint32_t kHasPosition = 0x10;
    static constexpr std::uint32_t kNearestMask = kHasName | kHasAddress | kHasPosition;

    OnlinePOI poi;
    std::uint32_t presence = 0;
};

// Told when the online service delivered results or failed.
class NearestOnlineListener {
public:
    virtual ~NearestOnlineListener() = default;
    virtual void onOnlineResults() = 0;
    virtual void onOnlineFailure() = 0;
};

// What the nearest list asks of the online points-of-interest service.
// None is installed until that service is built: then the service counts
// as switched off and the list has the map's results only.
class NearestOnlineService {
public:
    virtual ~NearestOnlineService() = default;
    virtual void addListener(NearestOnlineListener* listener) = 0;
    virtual void removeListener(NearestOnlineListener* listener) = 0;
    // Appends the cached records whose presence bits include mask: all of
    // them when the cached query is this one, else those whose name matches
    // the typed text.  True when the cache already holds this query;
    // otherwise the query is kept as pending, the service goes to fetch it
    // and the answer is false.  Switched off: true with nothing.
    virtual bool cachedResults(std::uint32_t mask, const OnlinePoiQuery& query,
                               std::vector<OnlinePoiRecord>& out) = 0;
    // The types of the online (hotel) category.
    virtual void addOnlineTypes(map::ObjectTypeSet& out);

    // The installed service; null while none is.
    static NearestOnlineService* current();
    // Not owned; null takes it out.
    static void install(NearestOnlineService* service);
};

// The online hotels around the center as found objects, nearest first as
// the service gives them; fills itself at construction and on rewind.
class OnlinePoiSource final : public FoundObjectVectorSource {
public:
    // nextChars (not owned, may be null) receives the character that
    // follows the typed text in each record's name.
    OnlinePoiSource(const os::Point& center, const os::String& text, std::vector<char16_t>* nextChars,
                    const map::ObjectTypeSet* types);
    ~OnlinePoiSource() override;

    void rewind() override { refill(); }
    bool isPending() override { return pending_ != 0; }
    void refill();

private:
    std::vector<char16_t>* nextChars_;
    OnlinePoiQuery query_;
    std::uint8_t pending_ = 0;
};

// The map stream (deduplicated) and the online stream merged by distance;
// an online hotel within 50 m of a map place of the same name is listed
// once, as the online object completed by the map's texts and values.
class MergedNearestSource final : public FoundObjectSource {
public:
    // The merger metres: within them an online object may be a map object's twin.
    static constexpr float kWindowMetres = 50.0f;

    // map (owned) is wrapped in a NearestDedupCursor over the "MapLanguage"
    // setting; online may be null.
    static std::unique_ptr<MergedNearestSource> create(std::unique_ptr<map::FoundObjectIterator> map,
                                                       std::unique_ptr<FoundObjectSource> online);
    MergedNearestSource(std::unique_ptr<FoundObjectSource> map, std::unique_ptr<FoundObjectSource> online);
    ~MergedNearestSource() override;

    map::FoundObject* current() override;
    map::FoundObject* next() override;
    void rewind() override;
    bool isPending() override;
    void setRemembered(const map::ObjectInfo* item) override { remembered_ = item; }
    // The remembered item after a merge may have replaced it; null when none.
    const map::ObjectInfo* remembered() const { return remembered_; }

private:
    struct Entry {
        map::FoundObject* object;
        std::uint8_t online;
    };

    void chooseStart();
    map::FoundObject* takeNext(std::uint8_t& online);
    map::FoundObject* fetch();
    map::FoundObject* drain();
    void mergeDuplicates();
    map::FoundObject* popFront();

    std::uint8_t active_ = 0;
    map::FoundObject* current_ = nullptr;
    std::unique_ptr<FoundObjectSource> sources_[2];
    std::vector<Entry> window_;
    std::uint8_t merged_ = 0;
    const map::ObjectInfo* remembered_ = nullptr;
    // The merged copy of a remembered item, owned here.
    std::unique_ptr<map::ObjectInfo> rememberedCopy_;
    bool fetched_ = false;
};

class NearestRowPainter;

// The list model of the nearest list: rows are read from the source only as
// far as they are drawn, a screen (at least 5 rows) at a time.  The rows are
// drawn as every object result list draws them (SearchResultAdapter: icon,
// name with the typed text marked, address, distance).
class NearestResultAdapter : public ui::SearchListModel {
public:
    // Rows read beyond the asked one while a remembered object is sought.
    static constexpr std::int32_t kSeekRows = 256;

    // The flags are the dialog's (not owned; null: never set).
    NearestResultAdapter(std::uint8_t* searching, const std::uint8_t* stop, std::int32_t routeMode);
    ~NearestResultAdapter() override;

    // --- the list's slots ---
    std::int32_t count() override { return source_ ? static_cast<std::int32_t>(rows_.size()) : 0; }
    std::int32_t loadMore() override;
    bool isSearching() override { return isBusy(); }
    void setCurrent(std::int32_t row) override;
    bool moveNext() override;
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    std::int32_t rowHeight() override;
    // Every row takes its own height, also where the caller offers the
    // rest of its area (the keyboard page's preview).
    std::int32_t drawCurrentRow(graphics::Canvas& canvas, const graphics::Rect& rect,
                                bool autoHeight) override;
    // The typed text narrows by a new search (the dialog's), not here.
    void filter(const os::SearchPattern&, ui::CharIndex&) override {}

    bool canLoadMore();
    bool isBusy() const;
    // False without a source or when the row is not loaded.
    bool itemOf(std::int32_t row, map::ObjectInfo& out);
    // {distance, -1} around a center; in route mode {distance along the
    // route, the way off it}.
    std::pair<float, float> distanceOf(std::int32_t row);
    // The row object's attribute map; null when it has none.
    const os::StringMap* attributesOf(std::int32_t row);
    // The typed pattern the names are highlighted by.
    void setPattern(const os::SearchPattern& pattern);

    // Takes the source (null: none, the list shows its empty text).
    void setSource(std::unique_ptr<FoundObjectSource> source);
    FoundObjectSource* source() const { return source_.get(); }
    // After online results arrived: the rows again from the stream's start.
    void reload();
    // Whether row n is loaded now.
    bool ensureRows(std::int32_t n);
    // Not owned; null: nothing is sought.
    void setRemembered(const map::ObjectInfo* item);

    std::int32_t requestedRow() const { return requestedRow_; }
    bool endReached() const { return endReached_ != 0; }
    bool morePending() const { return more_ != 0; }
    std::int32_t routeMode() const { return routeMode_; }
    // The rows a load takes: a screen, at least 5.
    std::int32_t loadStep();

private:
    bool loadRows(std::int32_t n);

    std::unique_ptr<FoundObjectSource> source_;
    std::vector<map::FoundObject*> rows_;
    std::int32_t asked_ = 0;
    std::uint8_t more_ = 0;
    std::uint8_t* searching_;
    const std::uint8_t* stop_;
    std::int32_t routeMode_;
    std::int32_t requestedRow_ = 0;
    const map::ObjectInfo* remembered_ = nullptr;
    std::int32_t seekCount_ = 0;
    std::uint8_t endReached_ = 0;
    std::unique_ptr<os::SearchPattern> pattern_;
    std::unique_ptr<os::PatternMatcher> matcher_;
    std::unique_ptr<NearestRowPainter> painter_;
};

}  // namespace screens
