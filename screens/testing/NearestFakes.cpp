/*
 * Turns made-up places into pooled found objects and answers the nearest-list's search, route and
 * online queries from them. A search filters the test's places, settles and sorts by distance,
 * then passes copies to a stream, which owns the found objects made from them until it is
 * destroyed. The search and online fakes install themselves on construction and install null on
 * destruction, so lifetimes of two fakes of one kind must not overlap. Tests fill the public
 * fields before a query and read the recorded counts and arguments afterwards.
 */
#include "screens/testing/NearestFakes.h"

#include <algorithm>

#include "base/collections/StringMap.h"
#include "base/system/Geo.h"
#include "base/text/SearchPattern.h"
#include "base/text/TextMatch.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/ObjectInfoExtras.h"

namespace screens::testing {

namespace {

os::String fakeText(const std::u16string& s) {
    return os::String(s.c_str(), static_cast<std::uint32_t>(s.size()));
}

}  // namespace

map::ObjectInfo fakePlaceInfo(const FakePlace& place) {
    map::ObjectInfo info;
    info.kind = place.kind;
    info.typeCode = place.typeCode;
    info.name = fakeText(place.name);
    // Only the names listed by language go in here; the plain name is not added to them.
    for (const auto& [language, name] : place.names) info.names.add(language, fakeText(name));
    // The three positions are the same point, so a screen sees one location whichever it reads.
    info.position = place.position;
    info.displayPosition = place.position;
    info.refPoint = place.position;
    info.street = fakeText(place.street);
    info.houseNumber = fakeText(place.house);
    info.address = fakeText(place.address);
    return info;
}

map::FoundObject* fakeFoundObject(const FakePlace& place, float distance) {
    map::FoundObject* found = map::FoundObject::acquire();
    found->position = place.position;
    found->kind = place.kind;
    found->typeCode = place.typeCode;
    found->routeDistance = place.routeDistance;
    // The priority is the distance passed in, not place.distance, which may still be negative.
    found->setPriority(distance);
    map::FoundObject::setInfo(*found, fakePlaceInfo(place));
    // A place without attributes gets no handle at all, rather than one with empty contacts.
    if (!place.attributes.empty()) {
        auto values = std::make_unique<os::StringMap>();
        for (const auto& [key, value] : place.attributes) values->set(fakeText(key), fakeText(value));
        auto extras = std::make_unique<map::ObjectInfoExtras>();
        extras->setContacts(std::move(values));
        // release() gives up ownership, so nothing in this function frees the extras from here on.
        map::FoundObject::setHandle(*found, extras.release());
    }
    return found;
}

// --- FakePlaceStream ---------------------------------------------------------------------------

FakePlaceStream::FakePlaceStream(const std::vector<FakePlace>& places, const os::Point& center) {
    for (const FakePlace& place : places) {
        // A stated distance wins, zero included: 0 stays 0, while -1 is measured from center.
        const float distance =
            place.distance >= 0.0f ? place.distance : os::geo::distance(place.position, center);
        objects_.push_back(fakeFoundObject(place, distance));
    }
}

FakePlaceStream::~FakePlaceStream() {
    for (map::FoundObject* object : objects_) map::FoundObject::release(object);
}

map::FoundObject* FakePlaceStream::current() { return index_ < objects_.size() ? objects_[index_] : nullptr; }

// Steps first, then reads: with two places, current() gives the first, next() the second, and
// further calls give null. The counter also rises for calls past the end.
map::FoundObject* FakePlaceStream::next() {
    if (nextCalls != nullptr) ++*nextCalls;
    if (index_ < objects_.size()) ++index_;
    return current();
}

// --- FakeNearestSearches -----------------------------------------------------------------------

FakeNearestSearches::FakeNearestSearches() { NearestSearches::install(this); }

FakeNearestSearches::~FakeNearestSearches() { NearestSearches::install(nullptr); }

std::unique_ptr<map::FoundObjectIterator> FakeNearestSearches::findNearest(const os::Point& center,
                                                                           map::ObjectTypeSet* types,
                                                                           const os::SearchPattern& pattern,
                                                                           os::String* hints,
                                                                           const std::uint8_t* stop) {
    ++searches;
    lastCenter = center;
    lastText = pattern.toText();
    // The flag is looked at once, after the query is recorded, so a stopped search still counts
    // and returns an empty stream, not null.
    if (stop != nullptr && *stop != 0) return std::make_unique<FakePlaceStream>(std::vector<FakePlace>());
    std::vector<std::pair<float, FakePlace>> found;
    for (const FakePlace& place : places) {
        // Null types let every place through.
        if (types != nullptr && !types->contains(place.kind, place.typeCode)) continue;
        const os::String name = fakeText(place.name);
        // A pattern without cells accepts every name and adds no hints.
        if (pattern.cellCount() > 0) {
            const os::TextMatch match = pattern.findIn(name);
            if (!match.found()) continue;
            // Index of the character behind the match: a match at 0 of length 2 in "Cafe" gives 2,
            // so 'f' becomes a hint. A match reaching the end of the name adds none.
            const auto after = static_cast<std::uint32_t>(match.start + match.length);
            if (hints != nullptr && after < name.length() && hints->find(*name.charAt(after)) < 0)
                hints->appendChar(*name.charAt(after));
        }
        const float distance =
            place.distance >= 0.0f ? place.distance : os::geo::distance(place.position, center);
        found.emplace_back(distance, place);
    }
    // Stable, so places at equal distance keep the order the test gave them.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<FakePlace> ordered;
    for (auto& [distance, place] : found) {
        // Stores the settled distance in the copy, so the stream takes it as it is and needs no
        // center. The test's own places stay unchanged.
        place.distance = distance;
        ordered.push_back(place);
    }
    return std::make_unique<FakePlaceStream>(ordered);
}

bool FakeNearestSearches::routePosition(os::Point& out) {
    if (!onRoute) return false;
    out = vehicle;
    return true;
}

// Off the route the answer is null; on the route with no matching place it is an empty stream.
// Both count as a route search.
std::unique_ptr<map::FoundObjectIterator> FakeNearestSearches::routeCorridor(const os::Point& start,
                                                                             map::SearchRequest& request) {
    ++routeSearches;
    lastRouteStart = start;
    if (!onRoute) return nullptr;
    std::vector<FakePlace> ordered;
    for (const FakePlace& place : routePlaces)
        if (request.types == nullptr || request.types->contains(place.kind, place.typeCode))
            ordered.push_back(place);
    // Sorts by the distances as given, without measuring negative ones, so route places need
    // explicit distances to come out in a chosen order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const FakePlace& a, const FakePlace& b) { return a.distance < b.distance; });
    return std::make_unique<FakePlaceStream>(ordered);
}

// --- FakeOnlineService -------------------------------------------------------------------------

FakeOnlineService::FakeOnlineService() { NearestOnlineService::install(this); }

FakeOnlineService::~FakeOnlineService() { NearestOnlineService::install(nullptr); }

void FakeOnlineService::removeListener(NearestOnlineListener* listener) {
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

// False means no answer yet and leaves out alone; true with nothing appended means the cache
// answered but no record fits. Matches are appended, so earlier contents of out remain.
bool FakeOnlineService::cachedResults(std::uint32_t mask, const OnlinePoiQuery& query,
                                      std::vector<OnlinePoiRecord>& out) {
    ++queries;
    lastMask = mask;
    if (!answered) return false;
    os::SearchPattern pattern(query.text, true);
    for (const OnlinePoiRecord& record : records) {
        // Every bit of the mask must be present: mask 0x03 rejects a record with presence 0x01,
        // and mask 0 accepts all.
        if ((record.presence & mask) != mask) continue;
        if (!query.text.isEmpty() && !pattern.findIn(record.poi.name).found()) continue;
        out.push_back(record);
    }
    return true;
}

OnlinePoiRecord FakeOnlineService::hotel(const std::u16string& name, const os::Point& at) {
    OnlinePoiRecord record;
    record.poi.name = fakeText(name);
    record.poi.x = at.x;
    record.poi.y = at.y;
    // The same id for each hotel; a test that tells records apart by id must change it.
    record.poi.objectId = 77;
    record.poi.city = os::String(u"Online City");
    record.poi.street = os::String(u"Online Street");
    record.poi.stars = 4;
    record.presence = 0xFF;
    return record;
}

void FakeOnlineService::deliver() {
    // Set before the listeners are told, so one that queries from its callback already gets the
    // records.
    answered = true;
    // Works on a copy, as a callback may add or remove listeners and so invalidate iterators of
    // the original. One removed during the round is still told.
    const std::vector<NearestOnlineListener*> told = listeners;
    for (NearestOnlineListener* listener : told) listener->onOnlineResults();
}

// Leaves answered as it was, so a failure alone does not change what cachedResults() returns.
void FakeOnlineService::fail() {
    const std::vector<NearestOnlineListener*> told = listeners;
    for (NearestOnlineListener* listener : told) listener->onOnlineFailure();
}

}  // namespace screens::testing
