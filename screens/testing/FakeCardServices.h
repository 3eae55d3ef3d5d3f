// Stand-ins for what the object cards read of the rest of the program: a
// map that answers its object queries from a list of records and records
// what it was asked, type names from a table, an online point service over
// a list, and a point dialog that keeps the cards it was shown.  Each
// installs itself while it lives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/collections/StringMap.h"
#include "base/system/Geo.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectCard.h"

namespace screens::testing {

// Answers queries from plain public containers that a test fills beforehand, and logs the calls
// for it to check afterwards. Each service class installs itself on construction and installs null
// on destruction, so destroying one does not bring back whatever was installed before it. A radius
// search runs from objectsNear, which turns the query into indexes, to a List that reads the
// records back through them. That list keeps a reference to the map, so it must not outlive it.
class FakeCardMap final : public CardMapQueries {
public:
    // What one objectsNear asked.
    struct Asked {
        NearQuery query;
        // True for a null type set as well as for one that holds all types. It is settled during
        // the call, so a test need not follow query.types later.
        bool allTypes = true;
    };

    FakeCardMap() { CardMapQueries::install(this); }
    ~FakeCardMap() override { CardMapQueries::install(nullptr); }
    // No copies: the installed pointer is this very object, and a copy's destructor would install
    // null while the original still lives.
    FakeCardMap(const FakeCardMap&) = delete;
    FakeCardMap& operator=(const FakeCardMap&) = delete;

    // Objects are answered in the order they were added, when they lie
    // within the radius and their type is asked for.
    std::size_t add(const map::ObjectInfo& object, os::StringMap attributes = os::StringMap()) {
        objects.push_back(object);
        // Kept in step with objects, one entry each even when empty, because a List uses the same
        // index for both. Objects must therefore come in through add; one pushed straight into
        // objects would have no entry here.
        attributes_.push_back(std::move(attributes));
        // The first object gets 0, the next 1; the same number is the key for variants.
        return objects.size() - 1;
    }

    bool hasMap() override { return present; }

    std::unique_ptr<ObjectList> objectsNear(const NearQuery& query) override {
        // Logged before the filtering, so a query that finds nothing is recorded too.
        asked.push_back({query, query.types == nullptr || query.types->isAll()});
        std::vector<std::size_t> hits;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const map::ObjectInfo& o = objects[i];
            if (query.types != nullptr && !query.types->contains(o.kind, o.typeCode)) continue;
            // An object exactly on the radius is kept. The negated form also skips an object whose
            // distance is not a number.
            if (!(os::geo::distance(query.point, o.position) <= query.radius)) continue;
            hits.push_back(i);
        }
        // No hits gives null, not an empty list, so callers have to test the pointer before they
        // ask for a count.
        if (hits.empty()) return nullptr;
        return std::make_unique<List>(*this, std::move(hits));
    }

    void nearestObjects(const os::Point& point, map::ObjectTypeSet& types, std::uint32_t maximum,
                        std::vector<map::ObjectInfo>& out) override {
        // Pointers into objects are enough here, as nothing is added to it before the results are
        // copied out.
        std::vector<const map::ObjectInfo*> hits;
        for (const map::ObjectInfo& o : objects)
            if (types.contains(o.kind, o.typeCode)) hits.push_back(&o);
        // The stable sort keeps the order of adding among equal distances: with distances 30, 10,
        // 30 and a maximum of 2, the second object comes first and then the first one.
        std::stable_sort(hits.begin(), hits.end(),
                         [&point](const map::ObjectInfo* a, const map::ObjectInfo* b) {
                             return os::geo::distance(point, a->position) <
                                    os::geo::distance(point, b->position);
                         });
        // Results are appended, so what out already held stays; a maximum of 0 adds nothing.
        for (std::size_t i = 0; i < hits.size() && i < maximum; ++i) out.push_back(*hits[i]);
    }

    std::uint32_t mapCodeAt(const os::Point&) override { return mapCode; }

    std::vector<map::ObjectInfo> objects;
    std::vector<Asked> asked;
    // The field flags of every read, in order.
    std::vector<std::uint32_t> readFlags;
    std::vector<os::Point> references;
    bool present = true;
    std::uint32_t mapCode = 0;
    // The further name variants of an object, by the index add gave it.
    std::map<std::size_t, std::vector<os::LocalizedNames>> variants;

private:
    // Holds indexes, not copies, so a record changed after the query is read with its new values.
    class List final : public ObjectList {
    public:
        List(FakeCardMap& map, std::vector<std::size_t> hits) : map_(map), hits_(std::move(hits)) {}
        std::uint32_t count() override { return static_cast<std::uint32_t>(hits_.size()); }
        bool read(std::uint32_t index, map::ObjectInfo& out, std::uint32_t fieldFlags) override {
            // Logged before the range check, so a failed read leaves its flags behind as well.
            map_.readFlags.push_back(fieldFlags);
            if (index >= hits_.size()) return false;
            // attributes and nameVariants ignore the object they are handed and answer for this
            // one, so they must follow the read of the object they are asked about.
            last_ = hits_[index];
            // The whole record is copied whatever fields were asked for; a test checks the request
            // through readFlags instead.
            out = map_.objects[last_];
            return true;
        }
        void setReference(const os::Point& point) override { map_.references.push_back(point); }
        std::unique_ptr<os::StringMap> attributes(const map::ObjectInfo&) override {
            // An object without attributes gives null; otherwise the caller gets a copy of its
            // own.
            if (map_.attributes_[last_].count() == 0) return nullptr;
            return std::make_unique<os::StringMap>(map_.attributes_[last_]);
        }
        void nameVariants(const map::ObjectInfo&, std::vector<os::LocalizedNames>& out) override {
            // Looked up with find, since indexing the map would add an empty entry for each object
            // without variants.
            const auto found = map_.variants.find(last_);
            if (found != map_.variants.end())
                out.insert(out.end(), found->second.begin(), found->second.end());
        }

    private:
        FakeCardMap& map_;
        std::vector<std::size_t> hits_;
        // Before the first read this is the first object of the map, which need not be the first
        // hit.
        std::size_t last_ = 0;
    };

    std::vector<os::StringMap> attributes_;
};

// Type names by (kind, code); the building types by code.
class FakeTypeTexts final : public ObjectTypeTexts {
public:
    FakeTypeTexts() { ObjectTypeTexts::install(this); }
    ~FakeTypeTexts() override { ObjectTypeTexts::install(nullptr); }
    FakeTypeTexts(const FakeTypeTexts&) = delete;
    FakeTypeTexts& operator=(const FakeTypeTexts&) = delete;

    os::String typeName(std::int32_t kind, std::uint16_t code, bool marine, std::uint32_t mapCode) override {
        // Kept even when the type turns out to be unknown.
        lastMapCode = mapCode;
        const auto found = names.find({kind, code});
        if (found == names.end()) return os::String();
        // A found name "Buoy" becomes "Marine Buoy" for a marine type; an unknown type has already
        // returned an empty string without the prefix.
        return marine ? os::String(u"Marine ").concat(found->second) : found->second;
    }
    bool isBuildingType(std::uint16_t code) override {
        return std::find(buildings.begin(), buildings.end(), code) != buildings.end();
    }

    std::map<std::pair<std::int32_t, std::uint16_t>, os::String> names;
    std::vector<std::uint16_t> buildings;
    std::uint32_t lastMapCode = 0xFFFFFFFF;
};

// Online points of one type code (of kind 0), answered from a list.
class FakeOnlinePois final : public OnlinePoiService {
public:
    FakeOnlinePois() { OnlinePoiService::install(this); }
    ~FakeOnlinePois() override { OnlinePoiService::install(nullptr); }
    FakeOnlinePois(const FakeOnlinePois&) = delete;
    FakeOnlinePois& operator=(const FakeOnlinePois&) = delete;

    void pointsAt(const os::Point& point, std::vector<OnlinePOI>& out) override {
        atAsked.push_back(point);
        // Only a point with exactly these coordinates matches; there is no tolerance.
        for (const OnlinePOI& p : points)
            if (p.x == point.x && p.y == point.y) out.push_back(p);
    }
    void pointsIn(const os::Rect& rect, std::vector<OnlinePOI>& out) override {
        inAsked.push_back(rect);
        for (const OnlinePOI& p : points)
            if (rect.containsPoint(os::Point{p.x, p.y})) out.push_back(p);
    }
    bool isOnlinePoiType(std::int32_t kind, std::uint16_t code) override {
        return kind == 0 && code == OnlinePOI::kTypeCode;
    }
    void addTypes(map::ObjectTypeSet& out) override { out.add(0, OnlinePOI::kTypeCode, 0); }

    std::vector<OnlinePOI> points;
    std::vector<os::Point> atAsked;
    std::vector<os::Rect> inAsked;
};

class FakePointDialogs final : public PointDialogs {
public:
    struct Shown {
        os::Point position;
        float radius = -1;
        // The card is a copy and can be examined later, while areas, label and filter are only the
        // caller's pointers.
        ObjectCard card;
        const SearchAreas* areas = nullptr;
        LabelObject* label = nullptr;
        const map::ObjectTypeSet* filter = nullptr;
    };

    FakePointDialogs() { PointDialogs::install(this); }
    ~FakePointDialogs() override { PointDialogs::install(nullptr); }
    FakePointDialogs(const FakePointDialogs&) = delete;
    FakePointDialogs& operator=(const FakePointDialogs&) = delete;

    void showPointOnMap(const os::Point& position, float radius, const ObjectCard& card,
                        const SearchAreas* areas, LabelObject* label,
                        const map::ObjectTypeSet* filter) override {
        shown.push_back({position, radius, card, areas, label, filter});
    }
    void showMapPoint(const os::Point& position, const ObjectCard* card, std::int32_t scaleLevel) override {
        // A null card is stored as no value, so a test can tell it from a card that was passed but
        // blank.
        mapPoints.push_back(
            {position, card != nullptr ? std::optional<ObjectCard>(*card) : std::nullopt, scaleLevel});
    }
    void showFriendOnMap(std::int32_t idA, std::int32_t idB, const os::String& caption,
                         const os::Point& position) override {
        friends.push_back({idA, idB, caption, position});
    }
    void showVehicleOnMap(const os::String& id) override { vehicles.push_back(id); }

    struct MapPoint {
        os::Point position;
        std::optional<ObjectCard> card;
        std::int32_t scaleLevel = -1;
    };
    struct Friend {
        std::int32_t idA = -1;
        std::int32_t idB = -1;
        os::String caption;
        os::Point position;
    };

    std::vector<Shown> shown;
    std::vector<MapPoint> mapPoints;
    std::vector<Friend> friends;
    std::vector<os::String> vehicles;
};

}  // namespace screens::testing
