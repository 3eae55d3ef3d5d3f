/*
 * Turns objects found around a point into sorted cards and into the drawn rows of a list.
 * cardsAround collects cards through objectsNear and sorts them with CardOrder, while mergeResults
 * takes objects from the map's search and from OnlinePoiAreaSource by ascending priority, so both
 * streams must already be in that order. A row starts in drawContent, which goes through rowTexts
 * and rowDistance to the record that item supplies. ResultListMap::current() is asked as soon as
 * an adapter or an online source is constructed, so a replacement has to be installed before that.
 * Cards are ordered by squared map units, whereas limits and row distances are in metres.
 */
#include "screens/dialogs/objects/SearchResultLists.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"
#include "base/system/Geo.h"
#include "base/text/TextMatch.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/MarkedText.h"
#include "graphics/text/TextBlocks.h"
#include "graphics/text/TextLayout.h"
#include "map/atlas/Atlas.h"
#include "map/formats/Map.h"
#include "map/formats/SearchJob.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "screens/dialogs/objects/ObjectRecords.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "settings/Settings.h"

namespace screens {
namespace {

// The fields the cursor card reads of the objects near a point.
constexpr std::uint32_t kNearFields = 1983;
constexpr float kFirstRadius = 100.0f;
constexpr float kSecondRadius = 500.0f;

// Read from the settings at each call, so a changed map language takes effect with the next row or
// search.
std::uint16_t listMapLanguage() {
    return static_cast<std::uint16_t>(settings::Settings::instance().MapLanguage.get());
}

class CurrentResultListMap final : public ResultListMap {
public:
    std::unique_ptr<map::FoundObjectIterator> searchAround(const os::Point& center,
                                                           const os::SearchPattern& pattern,
                                                           map::ObjectTypeSet* types) override {
        // The nearest search exists on an Atlas only. With no map, or a map of another class, the
        // result is null, which PriorityMerge treats as an empty stream.
        auto* atlas = dynamic_cast<map::Atlas*>(map::Map::currentMap());
        if (atlas == nullptr) return nullptr;
        return atlas->findNearest(center.x, center.y, types, pattern, nullptr, nullptr);
    }
    void nameVariants(const map::ObjectInfo& object, std::vector<os::LocalizedNames>& out) override {
        // Without a map out stays as it was, and rowTexts then falls back to the names in the
        // record itself.
        if (map::Map* current = map::Map::currentMap()) current->readObjectCodes(object, out);
    }
    bool onlinePoisTakePart(const map::ObjectTypeSet* types) override {
        return types == nullptr || types->contains(0, OnlinePOI::kTypeCode);
    }
    // The point the user looks at: the cursor, else the middle of the view.
    os::Point referencePosition() override {
        os::Point point{0, 0};
        // Without a map window the point remains 0, 0.
        if (MapWindow* window = MapWindow::instance()) window->cursorOrFallbackPoint(point);
        return point;
    }
};

// Not owned. Whoever installs a map puts null back before that object dies, or current() would
// return a reference to a dead object.
ResultListMap* gResultListMap = nullptr;

// The rank of a card's kind among the cards of one street line.
int kindRank(std::int32_t kind) {
    // Smaller ranks come first. Kind 1 shares the last rank with the remaining kinds, so the order
    // is 0, then 2 and 3 as equals, then everything else.
    if (kind == 0) return 0;
    if (kind == 2 || kind == 3) return 1;
    return 2;
}

// Two result streams handed out by ascending priority.
class PriorityMerge {
public:
    // Either stream may be null and then counts as exhausted. The heads are taken from current()
    // without stepping, so both iterators must already stand on their first result. The streams
    // aren't owned and have to outlive the merge.
    PriorityMerge(map::FoundObjectIterator* a, map::FoundObjectIterator* b) : a_(a), b_(b) {
        headA_ = a_ ? a_->current() : nullptr;
        headB_ = b_ ? b_->current() : nullptr;
    }
    // Follows the choice made by the last take().
    map::FoundObject* current() const { return fromA_ ? headA_ : headB_; }
    // The head of lower priority; the map's on a tie.
    map::FoundObject* take() {
        if (headA_ == nullptr && headB_ == nullptr) return nullptr;
        // An exhausted stream leaves the choice to the other. With heads of 120 and 80 the second
        // stream's comes out; with 80 and 80 the first stream's does.
        fromA_ = headB_ == nullptr || (headA_ != nullptr && headA_->priority() <= headB_->priority());
        return current();
    }
    // Steps just the stream that the last take() chose; the other head waits for the next
    // comparison. Call it only after take() has returned an object, since fromA_ names an existing
    // stream only then.
    void advance() {
        if (fromA_) {
            headA_ = a_->next();
        } else {
            headB_ = b_->next();
        }
    }

private:
    map::FoundObjectIterator* a_;
    map::FoundObjectIterator* b_;
    map::FoundObject* headA_ = nullptr;
    map::FoundObject* headB_ = nullptr;
    bool fromA_ = true;
};

// Each record is three consecutive colours, so record 1 reads entries 3, 4 and 5. drawContent asks
// for records 0 to 2, which requires nine entries in the background picture.
graphics::TextColours resultRowColours(const graphics::Picture& picture, std::int32_t record) {
    return {picture.colours[record * 3], picture.colours[record * 3 + 1], picture.colours[record * 3 + 2]};
}

void mergeProperties(ObjectCard& card, const os::StringMap* extras) {
    if (extras != nullptr) card.properties.merge(*extras, true);
}

}  // namespace

// --- the map ---------------------------------------------------------------------------------

ResultListMap& ResultListMap::current() {
    static CurrentResultListMap currentMap;
    return gResultListMap != nullptr ? *gResultListMap : currentMap;
}

void ResultListMap::install(ResultListMap* map) { gResultListMap = map; }

// --- orders ----------------------------------------------------------------------------------

CardOrder::CardOrder(const os::String& street, const os::String& houseNumber)
    : street_(street),
      houseNumber_(houseNumber),
      hasStreetLine_(!street.isEmpty() && !houseNumber.isEmpty()) {}

int CardOrder::compare(const ObjectCard& a, const ObjectCard& b) const {
    // The order relies on at most one chosen card, as cardsAround arranges; with two, each would
    // claim to come before the other.
    if (a.chosen()) return -1;
    if (b.chosen()) return 1;
    // The street line outweighs distance. For a base card at "Ring" 4, another card at "Ring" 4
    // comes before a nearer one in a different street, and within the line a farther card of kind
    // 0 comes before a nearer one of kind 2.
    if (hasStreetLine_) {
        const bool aMatches = a.street.equals(street_) && a.houseNumber.equals(houseNumber_);
        const bool bMatches = b.street.equals(street_) && b.houseNumber.equals(houseNumber_);
        if (aMatches != bMatches) return aMatches ? -1 : 1;
        // Both flags are equal at this point, so a match of a means that both cards are on the
        // street line.
        if (aMatches) {
            const int rankA = kindRank(a.kind);
            const int rankB = kindRank(b.kind);
            if (rankA != rankB) return rankA < rankB ? -1 : 1;
        }
    }
    if (a.squaredDistance == b.squaredDistance) return 0;
    return a.squaredDistance < b.squaredDistance ? -1 : 1;
}

void sortCards(std::vector<ObjectCard>& cards, const CardOrder& order) {
    if (cards.size() < 2) return;
    // Stable, so cards that compare as 0 keep the order in which they were collected.
    std::stable_sort(cards.begin(), cards.end(),
                     [&order](const ObjectCard& a, const ObjectCard& b) { return order.compare(a, b) < 0; });
}

// The cosine is taken once, at the center's latitude, and used for all points; that suits the
// short distances around a center and makes each comparison cheap.
DistanceOrder::DistanceOrder(const os::Point& center)
    : center_(center), cosSquared_(os::fixedCosSquared(center.y)) {}

std::int64_t DistanceOrder::squaredDistance(const os::Point& point) const {
    // Kept in 128 bits: a longitude difference across the whole world
    // squares beyond 64.
    __extension__ using Wide = __int128;
    // Widened before the subtraction, because the difference of two 32-bit coordinates may not fit
    // in 32 bits.
    const Wide dx = static_cast<Wide>(point.x) - center_.x;
    const Wide dy = static_cast<Wide>(point.y) - center_.y;
    // The shift takes the Q30 scale of the cosine out again. At 60 degrees the squared cosine is
    // 0.25, held as 268435456: dx = 100 and dy = 30 give 10000 * 0.25 + 900 = 3400.
    const Wide squared = ((dx * dx * cosSquared_) >> 30) + dy * dy;
    constexpr Wide kMost = std::numeric_limits<std::int64_t>::max();
    // Values too large for 64 bits are capped instead of wrapping to a negative number, which
    // would sort the farthest points first.
    return static_cast<std::int64_t>(squared > kMost ? kMost : squared);
}

// Equal distances give 1 whichever way round the points are passed. sortOnlinePois tests for less
// than 0, so it sees a tie and keeps their order.
int DistanceOrder::compare(const OnlinePOI& a, const OnlinePOI& b) const {
    return squaredDistance(os::Point{a.x, a.y}) < squaredDistance(os::Point{b.x, b.y}) ? -1 : 1;
}

void sortOnlinePois(std::vector<OnlinePOI>& pois, const DistanceOrder& order) {
    if (pois.size() < 2) return;
    std::stable_sort(pois.begin(), pois.end(),
                     [&order](const OnlinePOI& a, const OnlinePOI& b) { return order.compare(a, b) < 0; });
}

// --- the cards around a point ----------------------------------------------------------------

void objectsNear(const os::Point& center, float radius, std::vector<ObjectCard>& cards) {
    // Emptied before the query, so a failed query leaves no cards from an earlier call.
    cards.clear();
    std::unique_ptr<ObjectList> found =
        queryObjectsNear(CardMapQueries::current(), center, radius, 0, 1, nullptr);
    if (!found) return;
    found->setReference(center);
    const DistanceOrder order(center);
    const std::uint16_t language = listMapLanguage();
    const std::uint32_t count = found->count();
    for (std::uint32_t i = 0; i < count; ++i) {
        map::ObjectInfo record;
        if (!found->read(i, record, kNearFields)) continue;
        // A name in the map language is enough; the record's main name may be empty.
        if (record.name.isEmpty() && record.names.get(language).isEmpty()) continue;
        // Compares with the cards collected so far, so of several records for one object the first
        // one read is kept. The scan grows with each card, which the small radii keep short.
        const bool listed = std::any_of(cards.begin(), cards.end(), [&record](const ObjectCard& card) {
            return matchesCard(record, card);
        });
        if (listed) continue;
        ObjectCard card;
        ObjectCard::fillFromObject(card, record, kCardMapObject);
        const std::unique_ptr<os::StringMap> extras = found->attributes(record);
        ObjectCard::setAttributes(card, extras.get());
        // Measured to refPoint, as in mergeResults, and not to position, so that cards from both
        // ways are ordered alike.
        card.squaredDistance = order.squaredDistance(record.refPoint);
        cards.push_back(std::move(card));
    }
}

// base is still read after cards has been emptied, so it must not refer to an element of cards.
void cardsAround(const ObjectCard& base, std::uint32_t wanted, std::vector<ObjectCard>& cards) {
    cards.clear();
    cards.reserve(wanted);
    objectsNear(base.position, kFirstRadius, cards);
    // The second query replaces the first one's cards instead of adding to them; the wider circle
    // covers the near objects again. With wanted = 10 and 4 cards within 100 m, the result is
    // whatever lies within 500 m, which may be more or fewer than 10, as nothing is cut off here.
    if (cards.size() < wanted) objectsNear(base.position, kSecondRadius, cards);

    // A found copy of the base card is overwritten with base, so what the caller's card holds wins
    // over what the query read. If there is no copy, base is inserted, and same takes the iterator
    // insert returns, since the old one is no longer valid.
    auto same =
        std::find_if(cards.begin(), cards.end(), [&base](const ObjectCard& c) { return sameCard(c, base); });
    if (same != cards.end()) {
        *same = base;
    } else {
        same = cards.insert(cards.begin(), base);
    }
    // Set after base has been copied in, because the copy would overwrite both the flag and the
    // distance.
    same->flags |= ObjectCard::kChosen;
    same->squaredDistance = 0;
    sortCards(cards, CardOrder(base.street, base.houseNumber));
}

// --- the merge with the online points --------------------------------------------------------

void mergeResults(const os::Point& center, float limit, const ObjectCard& base,
                  const os::PatternMatcher& pattern, map::ObjectTypeSet* types, std::uint32_t wanted,
                  std::vector<ObjectCard>& cards) {
    std::unique_ptr<map::FoundObjectIterator> mapResults =
        ResultListMap::current().searchAround(center, pattern.pattern(), types);
    // The cast drops the fraction of limit: 250.7 becomes a radius of 250. The source loads its
    // points during construction, so its head is ready when the merge reads it.
    OnlinePoiAreaSource online(static_cast<std::int32_t>(limit), center, pattern.pattern().toText(), types);
    PriorityMerge merged(mapResults.get(), &online);
    const DistanceOrder order(center);
    bool baseFound = false;

    map::FoundObject* result = merged.take();
    // cards isn't emptied here, so cards it already holds count towards wanted: 3 held and wanted
    // = 10 leave room for 7 more.
    while (result != nullptr && cards.size() < wanted) {
        // Priorities ascend, so nothing after the first one beyond limit can qualify. This also
        // drops online points from the corners of the source's search rectangle, which lie farther
        // out than its radius.
        if (result->priority() > limit) break;
        // A copy of the record, needed after the merge has moved on, when the next results are
        // compared with it.
        const map::ObjectInfo record = map::FoundObject::info(*result);
        const os::StringMap* extras = map::FoundObject::handle(*result).contacts();

        ObjectCard* card = nullptr;
        bool isBase = false;
        // The position has to be equal as well as the card matching, and only the first such
        // result counts as the base; a later one would become an ordinary card.
        if (!baseFound && record.position == base.position && matchesCard(record, base)) {
            baseFound = true;
            isBase = true;
            // Inserting at the front moves the cards already there, so the pointer is taken from
            // the new element. It holds only until the next insertion and is set anew for each
            // result.
            card = &*cards.insert(cards.begin(), base);
        } else {
            cards.emplace_back();
            card = &cards.back();
        }
        // Overwrites fields of the base copy with those of the record, which is why the base's own
        // texts are put back afterwards.
        ObjectCard::fillFromObject(*card, record, kCardMapObject);
        if (isBase) {
            // What the list was opened with stays: the base card's extra
            // texts and, when it has one, its address line.
            card->properties = base.properties;
            if (!base.addressLine.text().isEmpty()) card->addressLine = base.addressLine;
        }
        // Must follow the assignment of base.properties, which would otherwise discard the texts
        // merged here, and must precede advance(), since extras is only borrowed from the current
        // result.
        mergeProperties(*card, extras);
        card->squaredDistance = order.squaredDistance(record.refPoint);

        // The two sources may both have found the object.
        do {
            // Skips just the run of equal objects directly behind this one. If the map and the
            // online source both give an object priority 80 and nothing else lies between them,
            // the map's result makes the card and the online one is passed over.
            merged.advance();
            result = merged.take();
        } while (result != nullptr && sameObject(map::FoundObject::info(*result), record));
    }
}

// --- the online points as found objects ------------------------------------------------------

PropertyHandle::~PropertyHandle() = default;

// Null until setProperties has been called. The handle keeps ownership, and a later setProperties
// makes an earlier pointer invalid.
os::StringMap* PropertyHandle::contacts() const { return properties_.get(); }

void PropertyHandle::setProperties(const os::StringMap& properties) {
    properties_ = std::make_unique<os::StringMap>(properties);
}

OnlinePoiAreaSource::OnlinePoiAreaSource(std::int32_t radius, const os::Point& center,
                                         const os::String& query, map::ObjectTypeSet* types)
    : radius_(radius), center_(center), query_(query), types_(types) {
    refresh();
}

// The found objects belong to this source, so pointers obtained from current() or next() end with
// it.
OnlinePoiAreaSource::~OnlinePoiAreaSource() { clear(); }

// Objects got from acquire() go back through release() and aren't deleted. The position is reset
// with them, so iteration starts at the first result after a refresh.
void OnlinePoiAreaSource::clear() {
    for (map::FoundObject* object : results_) map::FoundObject::release(object);
    results_.clear();
    position_ = 0;
}

map::FoundObject* OnlinePoiAreaSource::current() {
    return position_ < results_.size() ? results_[position_] : nullptr;
}

map::FoundObject* OnlinePoiAreaSource::next() {
    // Stops one past the last result: with two results the position goes 0, 1, 2 and stays there,
    // and further calls return null.
    if (position_ < results_.size()) ++position_;
    return current();
}

void OnlinePoiAreaSource::refresh() {
    // Done before the check below, so a source whose types exclude online points ends up empty
    // instead of keeping old results.
    clear();
    if (!ResultListMap::current().onlinePoisTakePart(types_)) return;

    // The rectangle reaches radius metres north and south; east and west
    // as many metres at the center's latitude.
    const std::int64_t reachY = os::geo::metresToUnits(static_cast<float>(radius_ < 0 ? 0 : radius_));
    // 1073741824 map units make 180 degrees, so the factor turns y into radians. y = 357913941 is
    // about 60 degrees, where the cosine is 0.5 and the reach east and west is twice the reach
    // north and south.
    const double cosine = std::cos(static_cast<double>(center_.y) * (3.141592653589793 / 1073741824.0));
    // Close to a pole the division would blow up, so a fixed reach of 2147483648 units to each
    // side takes its place.
    const std::int64_t reachX = cosine > 1e-3
                                    ? static_cast<std::int64_t>(static_cast<double>(reachY) / cosine)
                                    : std::int64_t{1} << 31;
    // The sums are formed in 64 bits and cut at the 32-bit limits. A rectangle crossing the edge
    // of the coordinate range therefore ends there and doesn't continue on the other side.
    auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    const os::Rect area{clamp(center_.x - reachX), clamp(center_.y - reachY), clamp(center_.x + reachX),
                        clamp(center_.y + reachY)};
    std::vector<OnlinePOI> pois;
    OnlinePoiService::current().pointsIn(area, pois);
    // results_ is filled in this order, and PriorityMerge depends on it because it looks at
    // nothing but the head of each stream.
    sortOnlinePois(pois, DistanceOrder(center_));

    os::SearchPattern queryPattern(query_, true);
    os::PatternMatcher matcher(queryPattern, true, -1);
    const std::uint16_t language = listMapLanguage();
    for (const OnlinePOI& poi : pois) {
        // An empty query admits every point; otherwise a point whose name gives no match is left
        // out.
        if (!query_.isEmpty()) {
            os::TextMatch match;
            if (matcher.matchText(poi.name, 1, nullptr, &match) == 0) continue;
        }
        ObjectCard card;
        poi.toObjectInfo(card);
        map::ObjectInfo record;
        record.kind = card.kind;
        record.typeCode = card.typeCode;
        record.info = card.info;
        record.name = card.name;
        // The name is stored under the map language too, so a lookup by language finds it as it
        // would for a map object.
        record.names.set(language, card.name);
        record.position = card.position;
        record.refPoint = card.position;
        map::ComposedText fullAddress;
        formatAddress(card.place, card.address, card.street, card.houseNumber, fullAddress);
        record.address = fullAddress.text();
        record.street = card.street;

        map::FoundObject* object = map::FoundObject::acquire();
        object->position = card.position;
        object->kind = record.kind;
        object->typeCode = record.typeCode;
        // The distance in metres serves as the priority, the same measure that mergeResults
        // compares with limit.
        object->setPriority(os::geo::distance(center_, card.position));
        map::FoundObject::setInfo(*object, record);
        auto handle = std::make_unique<PropertyHandle>();
        handle->setProperties(card.properties);
        // release() gives up the pointer here, so from this call on the found object holds the
        // handle with the point's extra texts.
        map::FoundObject::setHandle(*object, handle.release());
        results_.push_back(object);
    }
}

// --- the list adapter ------------------------------------------------------------------------

SearchResultAdapter::SearchResultAdapter()
    : ui::ListAdapter(false), referencePoint_(ResultListMap::current().referencePosition()) {
    setEmptyText(
        os::tr(u"Please define the search criteria (fill out the upper fields) and press \"Find\"."));
}

SearchResultAdapter::~SearchResultAdapter() = default;

// With a pattern set, the name that matched replaces the record's name before describe composes
// the texts. The name variants are tried first, then the names in the record itself; if neither
// matches, the record's name stays.
void SearchResultAdapter::rowTexts(std::int32_t row, map::ComposedText& title, map::ComposedText& address) {
    map::ObjectInfo record;
    if (!item(row, record)) {
        title = map::ComposedText();
        address = map::ComposedText();
        return;
    }
    if (pattern_ != nullptr) {
        const std::uint16_t language = listMapLanguage();
        // The unset value -1 becomes 65535 in this unsigned form.
        const std::uint16_t second = static_cast<std::uint16_t>(languageWord_);
        // nameVariants appends, so without this the previous row's names would take part in the
        // match.
        nameLists_.clear();
        ResultListMap::current().nameVariants(record, nameLists_);
        // Points into nameLists_, which must not change until the match is done.
        std::vector<const os::LocalizedNames*> lists;
        lists.reserve(nameLists_.size());
        for (const os::LocalizedNames& names : nameLists_) lists.push_back(&names);
        os::TextMatch match;
        os::String display;
        if (!lists.empty() &&
            pattern_->match(language, second, lists.data(), static_cast<std::uint32_t>(lists.size()), nullptr,
                            &match, &display) != 0) {
            const os::String matchedName = match.text;
            // The display text is preferred for the title when the matcher supplies one, while the
            // entry for the map language gets the matched name in either case.
            record.name = display.isEmpty() ? matchedName : display;
            record.names.set(language, matchedName);
        } else {
            os::TextMatch own;
            std::uint16_t matchedLanguage = 0;
            // Success is judged by the returned text and not by the return value: an empty text
            // means no match.
            pattern_->matchRanges(language, second, record.names, 1, nullptr, &own, &matchedLanguage);
            if (!own.text.isEmpty()) record.name = own.text;
        }
    }
    describe(record, title, address);
}

void SearchResultAdapter::rowDistance(std::int32_t row, float& distance, float& second) {
    distance = 0.0f;
    // distanceText adds the bracketed part only above 0, so rows keep a single distance unless a
    // derived list supplies a second.
    second = -1.0f;
    map::ObjectInfo record;
    if (!item(row, record)) return;
    // The reference point is fixed at construction or by setReferencePoint, so distances don't
    // change while the cursor moves.
    distance = os::geo::distance(record.position, referencePoint());
}

// In metric units, 240 with a second of -1 reads like "240 m", and with a second of 60 like "240 m
// (+60 m)".
os::String SearchResultAdapter::distanceText(float distance, float second) {
    const os::SettingsUnitPreferences units;
    os::String value, unit;
    os::Units::distanceParts(value, unit, distance, units);
    if (second > 0.0f) {
        os::String secondValue, secondUnit;
        os::Units::distanceParts(secondValue, secondUnit, second, units);
        return os::String::format(u"%ls %ls (+%ls %ls)", value, unit, secondValue, secondUnit);
    }
    return os::String::format(u"%ls %ls", value, unit);
}

// Serves two passes. Measuring draws nothing on canvas and sets rect.y1 to the height needed;
// drawing uses rect as given. Both share the text and icon setup, so the measured height fits what
// is drawn.
void SearchResultAdapter::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    const std::int32_t row = currentRow();
    map::ComposedText title, address;
    rowTexts(row, title, address);
    float distance = 0.0f, second = -1.0f;
    rowDistance(row, distance, second);
    const os::String distanceLine = distanceText(distance, second);
    if (!skin) {
        // Without a skin there are no fonts to measure with, so the row gets height 0.
        if (measureOnly) rect.y1 = rect.y0;
        return;
    }

    // The list's usual layouts: the title on one line, the address on two;
    // in two-line mode both wrap over two.
    graphics::TextLayout plainTitle(twoLines_ ? 2 : 1), addressLayout(2);
    graphics::Font* titleFont = skin->font(kLabelFont);
    // With a pattern the parts of the title that match it are in the bold
    // variant of the title's font.
    std::unique_ptr<graphics::MatchTextLayout> matchedTitle;
    if (pattern_ != nullptr && titleFont != nullptr) {
        // Starts as the title's own font, which remains in use when it has no descriptor or the
        // skin has no bold variant.
        graphics::Font* bold = titleFont;
        if (const graphics::FontDescriptor* d = titleFont->descriptor())
            if (graphics::Font* variant = skin->getFont(d->pixelSize, 1, d->antialias, d->outlineWidth))
                bold = variant;
        matchedTitle = std::make_unique<graphics::MatchTextLayout>(*pattern_, bold, !twoLines_);
    }
    graphics::TextBlockTexts texts;
    texts.mainText = graphics::TextRange(title.text());
    texts.mainFont = titleFont;
    // texts keeps a bare pointer to the layout, so matchedTitle and the plain layouts must live
    // until drawEx has returned.
    texts.mainLayout = matchedTitle ? static_cast<graphics::TextLayout*>(matchedTitle.get()) : &plainTitle;
    texts.secondaryText = graphics::TextRange(address.text());
    texts.secondaryFont = skin->font(kDescriptionFont);
    texts.secondaryLayout = &addressLayout;
    texts.thirdText = graphics::TextRange(distanceLine);
    texts.thirdFont = skin->font(kDistanceFont);
    const graphics::Picture& background = currentBackground();
    texts.colours = {resultRowColours(background, 0), resultRowColours(background, 1),
                     resultRowColours(background, 2)};

    // The type's map icon at the left, when the skin has one; the texts
    // keep to its right.
    map::ObjectInfo record;
    // Read again because rowTexts keeps its record to itself; only the type code is needed here.
    const bool known = item(row, record);
    const graphics::TextSize iconBox;
    const graphics::Point iconSize = skin->mapIconSize();
    std::int32_t iconHeight = 0;
    graphics::Rect textRect = rect;
    if (known && iconSize.x > 0) {
        // Measuring can't tell whether the skin has an icon for this type, so it assumes one and
        // measures the text at the narrower width.
        bool drawn = measureOnly || canvas == nullptr;
        if (!drawn) {
            // Centres the icon vertically: a row from 0 to 60 with an icon 24 high puts it at 18.
            const std::int32_t y = rect.y0 + (rect.y1 - rect.y0 - iconSize.y) / 2;
            drawn = skin->drawMapIcon(*canvas, graphics::Point{rect.x0, y}, record.typeCode);
        }
        // If the skin drew nothing, the text keeps the full width. With an icon 24 wide and a
        // margin of 4, the text starts 28 further right.
        if (drawn) {
            textRect.x0 += iconSize.x + skin->horizontalMargin();
            iconHeight = iconSize.y;
        }
    }
    if (measureOnly || canvas == nullptr) {
        // The text block measures without drawing; it is handed a canvas
        // all the same.
        graphics::Painter scratch(graphics::Argb32, 1, 1);
        graphics::PainterCanvas measuring(&scratch);
        // Starts with no height; drawEx extends it to what the texts need, and that height is read
        // below.
        graphics::Rect box{textRect.x0, rect.y0, textRect.x1, rect.y0};
        graphics::TextLayout::drawEx(measuring, box, iconBox, texts, true);
        // The tallest part decides: texts of 52, an icon of 24 and a minimum of 40 give a row
        // content of 52.
        rect.y1 = rect.y0 + std::max({box.height(), iconHeight, minContentHeight()});
        return;
    }
    graphics::TextLayout::drawEx(*canvas, textRect, iconBox, texts, false);
}

// An estimate from the fonts alone, without reading a record. A title font of 20, lower fonts of
// 16 and 14 and a margin of 4 give 20 + 16 + 12 = 48, unless the base class asks for more. The
// address and the distance count as one line, so only the taller of their fonts is added.
std::int32_t SearchResultAdapter::rowHeight() {
    const std::int32_t base = ui::ListAdapter::rowHeight();
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    if (!skin) return base;
    const std::int32_t title = ui::skinFontHeight(kLabelFont);
    const std::int32_t lower =
        std::max(ui::skinFontHeight(kDescriptionFont), ui::skinFontHeight(kDistanceFont));
    return std::max(base, title + lower + 3 * skin->horizontalMargin());
}

}  // namespace screens
