// Doubles for the nearest-places screens: places made up by the test, a map
// stream that hands them out in the order given, searches that answer
// nearest queries (and route queries) over them as the atlas would, and an
// online points-of-interest service with cached records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/ObjectInfo.h"
#include "screens/search/FindNearestDlg.h"
#include "screens/search/NearestResultStream.h"

namespace screens::testing {

// One made-up place.  A negative distance is measured from the search
// center; names holds the names by language beside name.
struct FakePlace {
    std::u16string name;
    std::vector<std::pair<std::uint16_t, std::u16string>> names;
    os::Point position{0, 0};
    float distance = -1.0f;
    std::uint16_t typeCode = 0x2A00;
    std::int32_t kind = 0;
    std::u16string street;
    std::u16string house;
    std::u16string address;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    // For the route search: the distance along the route.
    float routeDistance = 0.0f;
};

// The information record of a place.
map::ObjectInfo fakePlaceInfo(const FakePlace& place);
// A found object of the place, resolved, with its attributes as the handle's
// contacts; the caller releases it.
map::FoundObject* fakeFoundObject(const FakePlace& place, float distance);

// Hands the places out in the order given; counts what it was asked.
class FakePlaceStream final : public map::FoundObjectIterator {
public:
    // distances[i] (or the place's own) is the priority of place i.
    explicit FakePlaceStream(const std::vector<FakePlace>& places, const os::Point& center = {0, 0});
    ~FakePlaceStream() override;

    map::FoundObject* current() override;
    map::FoundObject* next() override;

    std::int32_t* nextCalls = nullptr;

private:
    std::vector<map::FoundObject*> objects_;
    std::size_t index_ = 0;
};

// The map and the route as the nearest list asks them, over made-up places.
class FakeNearestSearches final : public NearestSearches {
public:
    FakeNearestSearches();
    ~FakeNearestSearches() override;

    std::unique_ptr<map::FoundObjectIterator> findNearest(const os::Point& center, map::ObjectTypeSet* types,
                                                          const os::SearchPattern& pattern, os::String* hints,
                                                          const std::uint8_t* stop) override;
    bool routePosition(os::Point& out) override;
    std::unique_ptr<map::FoundObjectIterator> routeCorridor(const os::Point& start,
                                                            map::SearchRequest& request) override;

    std::vector<FakePlace> places;
    // Along the route; the vehicle stands at vehicle when onRoute.
    std::vector<FakePlace> routePlaces;
    bool onRoute = false;
    os::Point vehicle{0, 0};

    // What was asked.
    std::int32_t searches = 0;
    std::int32_t routeSearches = 0;
    os::Point lastCenter{0, 0};
    os::String lastText;
    os::Point lastRouteStart{0, 0};
};

// The online service with its cache: records answered at once, or kept
// pending until deliver().
class FakeOnlineService final : public NearestOnlineService {
public:
    FakeOnlineService();
    ~FakeOnlineService() override;

    void addListener(NearestOnlineListener* listener) override { listeners.push_back(listener); }
    void removeListener(NearestOnlineListener* listener) override;
    bool cachedResults(std::uint32_t mask, const OnlinePoiQuery& query,
                       std::vector<OnlinePoiRecord>& out) override;

    // A hotel record with every value present.
    static OnlinePoiRecord hotel(const std::u16string& name, const os::Point& at);
    // The cache answers from now on, and the listeners hear of it.
    void deliver();
    void fail();

    std::vector<OnlinePoiRecord> records;
    bool answered = true;
    std::vector<NearestOnlineListener*> listeners;
    std::int32_t queries = 0;
    std::uint32_t lastMask = 0;
};

}  // namespace screens::testing
