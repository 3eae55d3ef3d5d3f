// A search request as the searches above the map data hand it to a map, and
// the small interfaces through which a map answers it: the provider of a
// request's record filter and the consumer of records found by area.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/PatternMatcher.h"
#include "base/text/String.h"

namespace os {
class BitSet;
}

namespace map {

class ObjectTypeSet;
struct SearchRequest;

// Gives the record filter of a request: one bit per object record of the
// map searched, null when every record qualifies.
class SearchRecordFilter {
public:
    virtual ~SearchRecordFilter() = default;
    virtual const os::BitSet* filter(SearchRequest& request) = 0;
    // Asked again by a lazy cursor before it reads on, so that a filter
    // rebuilt meanwhile is the one used.
    virtual const os::BitSet* refreshFilter(SearchRequest& request) = 0;

protected:
    SearchRecordFilter() = default;
};

// Per request id: the record filter, the cache of the index groups wanted
// and a flags byte, as a multi-map search keeps them.
class SearchObjectProvider {
public:
    struct Entry {
        os::BitSet* filter = nullptr;
        os::BitSet* groupSetCache = nullptr;
        std::uint8_t flags = 0;
    };
    virtual ~SearchObjectProvider() = default;
    // False when the request id has no entry.
    virtual bool entryFor(std::int32_t requestId, Entry& out) = 0;
    // Keeps the record filter of a request id (taken over; an empty set
    // means every record qualifies) with its flags byte; false when the
    // provider keeps nothing, and entryFor then still has no entry.
    virtual bool put(std::int32_t requestId, os::BitSet&& filter, std::uint8_t flags);

protected:
    SearchObjectProvider() = default;
};

// Receives the records that an area search delivers.
class SearchCallback {
public:
    virtual ~SearchCallback() = default;
    virtual void onRecord(std::uint32_t recordId, std::int32_t value, void* context, std::uint8_t flags) = 0;

protected:
    SearchCallback() = default;
};

struct SearchRequest {
    // What a source writes into the distance limit when it has nothing left:
    // twice the half circumference of the map's projection, in metres.
    static constexpr float kNothingLeft = 40075016.0f;

    bool stopped() const { return stop != nullptr && *stop != 0; }

    SearchRequest() = default;
    explicit SearchRequest(const os::PatternMatcher& query) : matcher(query) {}
    ~SearchRequest() = default;
    SearchRequest(const SearchRequest& other)
        : types(other.types),
          matcher(other.matcher),
          filter(other.filter),
          hints(other.hints),
          noHints(other.noHints),
          value(other.value),
          id(other.id),
          center(other.center),
          area(other.area),
          radius(other.radius),
          distanceLimit(other.distanceLimit),
          provider(other.provider),
          stop(other.stop),
          mapNumbers(other.mapNumbers) {
        context[0] = other.context[0];
        context[1] = other.context[1];
    }
    SearchRequest& operator=(const SearchRequest&) = delete;

    // Null admits every type.
    ObjectTypeSet* types = nullptr;
    // The name pattern; empty in a new request.
    os::PatternMatcher matcher;
    // Null: the map searched builds the filter itself.
    SearchRecordFilter* filter = nullptr;
    // Receives the characters that can follow what was typed; null when
    // nobody asks.
    os::String* hints = nullptr;
    bool noHints = false;
    std::uint32_t value = 0;
    // The map the request is bound to while a map serves it.
    std::int32_t id = -1;
    os::Point center;
    const os::Rect* area = nullptr;
    // Metres; negative means no limit.  A nearest search writes back the
    // radius it reached when nothing lies within this one.
    float radius = -1.0f;
    // A search that merges several maps' results asks the next map only
    // for results that can still compete: priorities at or above this one
    // may wait.  A map writes back the distance at which it will have more
    // (kNothingLeft when it has nothing).  Negative means unset.
    float distanceLimit = -1.0f;
    SearchObjectProvider* provider = nullptr;
    // The search gives up as soon as the byte is non-zero; null when it
    // cannot be stopped.
    const std::uint8_t* stop = nullptr;
    // The maps of an atlas still worth asking, by number; the caller's,
    // shared by copies.  Null when nobody keeps such a list.
    std::vector<std::uint32_t>* mapNumbers = nullptr;
    std::uint32_t context[2] = {0, 0};
};

}  // namespace map
