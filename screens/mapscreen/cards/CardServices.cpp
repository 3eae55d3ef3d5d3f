/*
 * Gives the cards their map queries, type texts, online points and dialogs through four
 * replaceable services. Each current() returns the installed object or, when there is none, a
 * built-in stand-by: the one for map queries reads the current map, while the others give no
 * texts, no points and no dialogs. Map records pass through toDisplayRecord before a card gets
 * them. The install functions keep a plain pointer and take no ownership, so an installed object
 * must live until another one or null replaces it.
 */
#include "screens/mapscreen/cards/CardServices.h"

#include <cmath>
#include <limits>

#include "base/collections/StringMap.h"
#include "map/formats/Map.h"
#include "map/formats/MapObjectList.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/ObjectInfo.h"
#include "render/frame/FrameSeams.h"
#include "screens/mapscreen/cards/ObjectCard.h"

namespace screens {

namespace {

// The map readers leave the address parts in their own texts: the district
// line (the district and the levels above it) is the address, the sub-area
// the place, the street record, and the extra name a building carries as its
// house number.  The identity words are the order the cards keep.
void toDisplayRecord(const map::ObjectInfo& item, map::ObjectInfo& out) {
    out = item;
    // The record's own address wins and the reader's text only fills a gap; the street works the
    // same way. Place and house number are always taken from the reader's texts, even when those
    // are empty.
    out.address = item.address.isEmpty() ? item.read.addressText : item.address;
    out.place = item.read.detail.secondText;
    out.street = item.street.isEmpty() ? item.read.detail.thirdText : item.street;
    out.houseNumber = item.read.detail.fourthText;
    // Words {a, b, c, d} with data reference 7 and map number 4 become {d, 7, c, 4}. A second pass
    // would give {4, 7, c, 4}, so a record must be converted only once.
    out.objectRef[0] = item.objectRef[3];
    out.objectRef[1] = static_cast<std::int32_t>(item.read.dataReference);
    out.objectRef[2] = item.objectRef[2];
    out.objectRef[3] = static_cast<std::int32_t>(item.mapNumber);
    out.rank = item.read.priority;
    out.scale = item.read.levelIndex;
    out.level = item.read.levelIndex;
}

class MapObjects final : public ObjectList {
public:
    // Takes over the list but only refers to the map, which therefore has to outlive this object.
    MapObjects(std::unique_ptr<map::MapObjectList> list, map::Map& map) : list_(std::move(list)), map_(map) {}

    std::uint32_t count() override { return list_->count(); }
    bool read(std::uint32_t index, map::ObjectInfo& out, std::uint32_t fieldFlags) override {
        // Starting from an empty record keeps values of the previously read object from showing
        // through. When the read fails, out is left as it was.
        last_ = map::ObjectInfo();
        if (!list_->get(index, last_, fieldFlags)) return false;
        toDisplayRecord(last_, out);
        return true;
    }
    void setReference(const os::Point& point) override { list_->setReference(point); }
    // Answers for the object read last, whatever record is passed in, so read must come first. The
    // kept record still has the reader's order of identity words, which the display record has
    // lost; nameVariants relies on it too.
    std::unique_ptr<os::StringMap> attributes(const map::ObjectInfo&) override {
        return std::unique_ptr<os::StringMap>(list_->readContacts(last_));
    }
    void nameVariants(const map::ObjectInfo&, std::vector<os::LocalizedNames>& out) override {
        map_.readObjectCodes(last_, out);
    }

private:
    std::unique_ptr<map::MapObjectList> list_;
    map::Map& map_;
    map::ObjectInfo last_;
};

class CurrentMapQueries final : public CardMapQueries {
public:
    bool hasMap() override { return map::Map::currentMap() != nullptr; }

    std::unique_ptr<ObjectList> objectsNear(const NearQuery& query) override {
        map::Map* current = map::Map::currentMap();
        // Written as a negated comparison so that a NaN radius is refused along with a negative
        // one. Callers get null for that, for no current map and for a search that yields no list.
        if (current == nullptr || !(query.radius >= 0)) return nullptr;
        const float limit = static_cast<float>(std::numeric_limits<std::int32_t>::max());
        // Rounds up, so the whole-number radius does not cut off the edge of the circle asked for:
        // 12.2 searches 13.
        const auto radius = static_cast<std::int32_t>(std::ceil(std::min(query.radius, limit)));
        std::unique_ptr<map::MapObjectList> list(
            current->findObjectsNear(map::NearLevels{query.lowLevel, query.highLevel, query.mode},
                                     query.point.x, query.point.y, radius, query.types));
        if (list == nullptr) return nullptr;
        return std::make_unique<MapObjects>(std::move(list), *current);
    }

    void nearestObjects(const os::Point& point, map::ObjectTypeSet& types, std::uint32_t maximum,
                        std::vector<map::ObjectInfo>& out) override {
        map::Map* current = map::Map::currentMap();
        if (current == nullptr || maximum == 0) return;
        map::SearchRequest request;
        request.center = point;
        // The request holds only a pointer to the caller's set, which has to stay alive while the
        // iterator is in use.
        request.types = &types;
        std::unique_ptr<map::FoundObjectIterator> found(current->searchObjects(request));
        if (found == nullptr) return;
        std::uint32_t taken = 0;
        // Stops at the end of the results or at the maximum, whichever comes first. Results are
        // appended, so anything already in out stays there.
        for (map::FoundObject* object = found->current(); object != nullptr && taken < maximum;
             object = found->next(), ++taken) {
            map::ObjectInfo info;
            toDisplayRecord(map::FoundObject::info(*object), info);
            // The found object knows where it was found even when its record
            // gives no position.
            if (info.position == os::Point{0, 0}) info.position = object->position;
            out.push_back(std::move(info));
        }
    }

    std::uint32_t mapCodeAt(const os::Point& point) override { return map::Map::mapCodeAt(point); }
};

class NoTypeTexts final : public ObjectTypeTexts {
public:
    os::String typeName(std::int32_t, std::uint16_t, bool, std::uint32_t) override { return os::String(); }
    bool isBuildingType(std::uint16_t) override { return false; }
};

// No points; the online types are those the map drawing knows, so that
// both agree on them while the online service is not there.
class NoOnlinePois final : public OnlinePoiService {
public:
    void pointsAt(const os::Point&, std::vector<OnlinePOI>&) override {}
    void pointsIn(const os::Rect&, std::vector<OnlinePOI>&) override {}
    bool isOnlinePoiType(std::int32_t kind, std::uint16_t code) override {
        // The set is built anew at each call, so a drawing service installed later counts from the
        // next question on.
        map::ObjectTypeSet types;
        addTypes(types);
        return types.contains(kind, code);
    }
    void addTypes(map::ObjectTypeSet& out) override {
        if (const render::OnlinePoiService* drawn = render::OnlinePoiService::installed())
            drawn->addOnlinePoiTypes(out);
    }
};

class NoPointDialogs final : public PointDialogs {
public:
    void showPointOnMap(const os::Point&, float, const ObjectCard&, const SearchAreas*, LabelObject*,
                        const map::ObjectTypeSet*) override {}
    void showMapPoint(const os::Point&, const ObjectCard*, std::int32_t) override {}
    void showFriendOnMap(std::int32_t, std::int32_t, const os::String&, const os::Point&) override {}
    void showVehicleOnMap(const os::String&) override {}
};

CardMapQueries* g_queries = nullptr;
ObjectTypeTexts* g_typeTexts = nullptr;
OnlinePoiService* g_onlinePois = nullptr;
PointDialogs* g_pointDialogs = nullptr;

}  // namespace

// The default for lists without name variants: the output is left untouched.
void ObjectList::nameVariants(const map::ObjectInfo&, std::vector<os::LocalizedNames>&) {}

std::unique_ptr<ObjectList> queryObjectsNear(CardMapQueries& map, const os::Point& point, float radius,
                                             std::uint32_t level, std::int32_t mode,
                                             map::ObjectTypeSet* types) {
    NearQuery query;
    // Both ends of the range get the same level, so level 5 searches from 5 to 5 and no other.
    query.lowLevel = level;
    query.highLevel = level;
    query.mode = mode;
    query.point = point;
    query.radius = radius;
    query.types = types;
    return map.objectsNear(query);
}

CardMapQueries& CardMapQueries::current() {
    // Created at the first call and kept until the program ends. A reference taken before an
    // install still points to the former object, so callers should ask again rather than keep it.
    static CurrentMapQueries currentMap;
    return g_queries != nullptr ? *g_queries : currentMap;
}

// Passing null brings back the built-in object; the same holds for the other three install
// functions.
void CardMapQueries::install(CardMapQueries* queries) { g_queries = queries; }

ObjectTypeTexts& ObjectTypeTexts::current() {
    static NoTypeTexts none;
    return g_typeTexts != nullptr ? *g_typeTexts : none;
}

void ObjectTypeTexts::install(ObjectTypeTexts* texts) { g_typeTexts = texts; }

OnlinePoiService& OnlinePoiService::current() {
    static NoOnlinePois none;
    return g_onlinePois != nullptr ? *g_onlinePois : none;
}

void OnlinePoiService::install(OnlinePoiService* source) { g_onlinePois = source; }

PointDialogs& PointDialogs::current() {
    static NoPointDialogs none;
    return g_pointDialogs != nullptr ? *g_pointDialogs : none;
}

void PointDialogs::install(PointDialogs* dialogs) { g_pointDialogs = dialogs; }

}  // namespace screens
