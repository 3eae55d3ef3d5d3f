// What the lists of found objects share: the orders their cards are sorted
// by, the cards of the objects around a point, the merge of a map search
// with the online points of interest near its center, the source that turns
// those online points into found objects, and the list adapter that every
// search result list derives from (row texts, distance, drawing, height).
//
// The map is asked through ResultListMap, the map's objects near a point
// through CardMapQueries and the online points through OnlinePoiService, so
// that the lists run over fakes.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/StringMap.h"
#include "base/geometry/Geometry.h"
#include "base/text/LocalizedNames.h"
#include "base/text/PatternMatcher.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "map/formats/objects/ComposedText.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/formats/objects/ObjectInfoExtras.h"
#include "ui/lists/ListAdapter.h"

namespace map {
class ObjectTypeSet;
}  // namespace map

namespace screens {

class ObjectCard;
struct OnlinePOI;

// What the result lists ask of the current map and the map screen.  The
// installed one, else one over map::Map::currentMap (no map: no results)
// and the map window (its cursor, else the middle of its view).
class ResultListMap {
public:
    virtual ~ResultListMap() = default;
    // The map's search of types (null: all) around center whose names match
    // pattern, nearest first; null without a map.
    virtual std::unique_ptr<map::FoundObjectIterator> searchAround(const os::Point& center,
                                                                   const os::SearchPattern& pattern,
                                                                   map::ObjectTypeSet* types) = 0;
    // The name lists of the object's name variants (appended).
    virtual void nameVariants(const map::ObjectInfo& object, std::vector<os::LocalizedNames>& out) = 0;
    // Whether the online points of interest take part in a search of types
    // (null: all).
    virtual bool onlinePoisTakePart(const map::ObjectTypeSet* types) = 0;
    // The map screen's reference position, where list distances start.
    virtual os::Point referencePosition() = 0;

    static ResultListMap& current();
    // Not owned; null puts the current map's back.
    static void install(ResultListMap* map);
};

// The order of the cards around a point: the card the list was opened for
// first, then (when the base card has both a street and a house number)
// the cards of that street line, points before areas before the rest, then
// the nearer.
class CardOrder {
public:
    CardOrder(const os::String& street, const os::String& houseNumber);

    // -1, 0 or 1.
    int compare(const ObjectCard& a, const ObjectCard& b) const;

    const os::String& street() const { return street_; }
    const os::String& houseNumber() const { return houseNumber_; }
    bool hasStreetLine() const { return hasStreetLine_; }

private:
    os::String street_;
    os::String houseNumber_;
    bool hasStreetLine_;
};

// Sorts in place by the order.  Sorts may nest: each has the order it was
// given.
void sortCards(std::vector<ObjectCard>& cards, const CardOrder& order);

// Distances from a center, the longitude difference scaled by the squared
// cosine of the center's latitude.
class DistanceOrder {
public:
    explicit DistanceOrder(const os::Point& center);

    // The squared distance of point from the center.
    std::int64_t squaredDistance(const os::Point& point) const;
    // -1 when a is nearer than b, else 1.
    int compare(const OnlinePOI& a, const OnlinePOI& b) const;

    const os::Point& center() const { return center_; }
    // Q30.
    std::int32_t cosSquared() const { return cosSquared_; }

private:
    os::Point center_;
    std::int32_t cosSquared_;
};

// Nearest first.
void sortOnlinePois(std::vector<OnlinePOI>& pois, const DistanceOrder& order);

// The cards of the named objects within radius metres of center, each
// once, with their extra texts and their squared distance from center.
void objectsNear(const os::Point& center, float radius, std::vector<ObjectCard>& cards);

// The cards around the base card (within 100 m, else 500 m when that gives
// fewer than wanted), with the base card marked as the chosen one in place
// of its own copy, sorted by CardOrder.
void cardsAround(const ObjectCard& base, std::uint32_t wanted, std::vector<ObjectCard>& cards);

// The map's results for pattern around center merged with the online points
// of interest within limit metres, up to wanted cards and no farther than
// limit; the same object found twice in a row is listed once, and the base
// card, when found, comes first with its own extra texts.
void mergeResults(const os::Point& center, float limit, const ObjectCard& base,
                  const os::PatternMatcher& pattern, map::ObjectTypeSet* types, std::uint32_t wanted,
                  std::vector<ObjectCard>& cards);

// The extra texts of an online point of interest, handed out as its
// contacts.
class PropertyHandle final : public map::ObjectHandle {
public:
    PropertyHandle() = default;
    ~PropertyHandle() override;

    os::StringMap* contacts() const override;
    // A copy of properties replaces the held ones.
    void setProperties(const os::StringMap& properties);

private:
    std::unique_ptr<os::StringMap> properties_;
};

// The online points of interest within radius metres of center whose name
// matches the query text, as found objects nearest first, each with its
// extra texts in a PropertyHandle.  (The nearest list's own online source
// is OnlinePoiSource.)
class OnlinePoiAreaSource final : public map::FoundObjectIterator {
public:
    // Not owned; null admits every type.  Refreshes at once.
    OnlinePoiAreaSource(std::int32_t radius, const os::Point& center, const os::String& query,
                        map::ObjectTypeSet* types);
    ~OnlinePoiAreaSource() override;

    map::FoundObject* current() override;
    map::FoundObject* next() override;

    // The results again from the online service.
    void refresh();
    std::size_t size() const { return results_.size(); }

private:
    void clear();

    std::int32_t radius_;
    os::Point center_;
    os::String query_;
    map::ObjectTypeSet* types_;
    std::vector<map::FoundObject*> results_;
    std::size_t position_ = 0;
};

// The base of every list of found objects: rows described from their
// records (the matched name in front when a pattern is set), the distance
// from the reference point at the right, in the fonts 57 (title), 58
// (address) and 59 (distance).
class SearchResultAdapter : public ui::ListAdapter {
public:
    // The reference point is the map screen's reference position.
    SearchResultAdapter();
    ~SearchResultAdapter() override;

    // --- after ListAdapter's operations ---------------------------------------------
    virtual os::Point referencePoint() { return referencePoint_; }
    virtual void rowTexts(std::int32_t row, map::ComposedText& title, map::ComposedText& address);
    // False when the row's record cannot be had.
    virtual bool item(std::int32_t row, map::ObjectInfo& out) = 0;
    // Not owned; null: no pattern.
    virtual void setPattern(os::PatternMatcher* pattern) { pattern_ = pattern; }
    // Metres from the reference point; second is -1 when the row has no
    // second distance.
    virtual void rowDistance(std::int32_t row, float& distance, float& second);

    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    std::int32_t rowHeight() override;

    // "%ls %ls", or "%ls %ls (+%ls %ls)" when second is above 0.
    static os::String distanceText(float distance, float second);

    void setReferencePoint(const os::Point& point) { referencePoint_ = point; }
    os::PatternMatcher* pattern() const { return pattern_; }
    // Handed to the pattern matcher beside the map language; -1 when unset.
    std::int16_t languageWord() const { return languageWord_; }
    void setLanguageWord(std::int16_t word) { languageWord_ = word; }
    // The title wraps over two lines as the address does.
    bool twoLines() const { return twoLines_; }
    void setTwoLines(bool on) { twoLines_ = on; }

protected:
    os::PatternMatcher* pattern_ = nullptr;
    // The name lists of the current row's name variants.
    std::vector<os::LocalizedNames> nameLists_;
    os::Point referencePoint_;
    std::int16_t languageWord_ = -1;
    bool twoLines_ = false;
};

}  // namespace screens
