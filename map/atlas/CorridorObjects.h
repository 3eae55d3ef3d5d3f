// The objects of a search request in a rectangle, as a corridor walk asks
// for them road piece by road piece: the atlas's object search by area,
// each record handed on under its map number and record id, and read into
// a found object only when the listener wants it.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "base/collections/BitSet.h"
#include "base/geometry/Geometry.h"
#include "map/formats/SearchRequest.h"

namespace map {

class Atlas;
class FoundObject;

// A record the enumeration met.
class CorridorObjectRecord {
public:
    virtual ~CorridorObjectRecord() = default;
    // From the shared object list; null when the record cannot be read.
    virtual FoundObject* fetch() = 0;
    // Empty: the record has a position only.
    virtual std::vector<os::Point> shape() = 0;
};

class CorridorObjectListener {
public:
    virtual ~CorridorObjectListener() = default;
    virtual void onObject(std::uint32_t key, std::uint32_t index, CorridorObjectRecord& record) = 0;
};

class CorridorObjectFinder {
public:
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};

    virtual ~CorridorObjectFinder() = default;
    // Hands the request's objects in area to the listener (their types and
    // text already judged); answers the squared map distance from area to
    // the nearest object beyond it, kNone when there is none.
    virtual std::uint64_t enumerate(const os::Rect& area, const SearchRequest& request,
                                    CorridorObjectListener& listener) = 0;
};

// Over the atlas's object search.  The narrowing of the maps and records
// that the search learns for a request is kept for the next rectangle of
// the same walk; a new request (another type set) starts afresh.
class AtlasCorridorObjects final : public CorridorObjectFinder {
public:
    // atlas must outlive the finder.
    explicit AtlasCorridorObjects(Atlas& atlas);
    ~AtlasCorridorObjects() override;

    std::uint64_t enumerate(const os::Rect& area, const SearchRequest& request,
                            CorridorObjectListener& listener) override;

private:
    class Store final : public SearchObjectProvider {
    public:
        bool entryFor(std::int32_t requestId, Entry& out) override;
        bool put(std::int32_t requestId, os::BitSet&& filter, std::uint8_t flags) override;
        void clear() { entries_.clear(); }

    private:
        struct Kept {
            os::BitSet filter;
            os::BitSet groups;
            std::uint8_t flags = 0;
        };
        std::map<std::int32_t, Kept> entries_;
    };

    Atlas& atlas_;
    Store store_;
    std::vector<std::uint32_t> maps_;
    const void* lastTypes_ = nullptr;
    bool started_ = false;
};

}  // namespace map
