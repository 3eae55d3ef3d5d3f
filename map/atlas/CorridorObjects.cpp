#include "map/atlas/CorridorObjects.h"

#include <utility>

#include "map/atlas/Atlas.h"
#include "map/formats/ClassicResults.h"
#include "map/formats/Map.h"
#include "map/formats/objects/FoundObject.h"

namespace map {

namespace {

// Entry flags of the maps the object search leaves out: routing maps (bit
// 0) and bit 3, as the atlas's own choice does.
constexpr std::uint8_t kNotSearched = 0x09;

// A record of the classic maps' area search, whose context is the map's
// record reader for the request.  The record is read with its map current,
// as found objects resolve through the current map.
class AreaRecord final : public CorridorObjectRecord {
public:
    AreaRecord(Atlas& atlas, std::uint32_t id, std::int32_t mapNumber, void* context)
        : atlas_(atlas), id_(id), mapNumber_(mapNumber), reader_(static_cast<RecordReader*>(context)) {}

    FoundObject* fetch() override {
        if (reader_ == nullptr || mapNumber_ < 0) return nullptr;
        const auto n = static_cast<std::uint32_t>(mapNumber_);
        Map* map = atlas_.getMap(n, AtlasMapTable::kUse, Atlas::kAnyMap, Atlas::kAllSections);
        if (map == nullptr) return nullptr;
        struct Scope {
            Atlas& atlas;
            std::uint32_t n;
            Map* previous;
            ~Scope() {
                Map::setCurrentMap(previous);
                atlas.releaseMap(n, AtlasMapTable::kUse);
            }
        } scope{atlas_, n, Map::currentMap()};
        Map::setCurrentMap(map);
        try {
            FoundObject* object = reader_->invoke(id_);
            object->mapNumber = static_cast<std::uint16_t>(n);
            object->position = FoundObject::info(*object).position;
            return object;
        } catch (const std::exception&) {
            // A damaged record is one object less, not the end of the walk.
            return nullptr;
        }
    }
    std::vector<os::Point> shape() override { return {}; }

private:
    Atlas& atlas_;
    std::uint32_t id_;
    std::int32_t mapNumber_;
    RecordReader* reader_;
};

class Forward final : public SearchCallback {
public:
    Forward(Atlas& atlas, CorridorObjectListener& listener) : atlas_(atlas), listener_(listener) {}
    void onRecord(std::uint32_t recordId, std::int32_t value, void* context, std::uint8_t) override {
        AreaRecord record(atlas_, recordId, value, context);
        listener_.onObject(static_cast<std::uint32_t>(value), recordId, record);
    }

private:
    Atlas& atlas_;
    CorridorObjectListener& listener_;
};

}  // namespace

bool AtlasCorridorObjects::Store::entryFor(std::int32_t requestId, Entry& out) {
    const auto it = entries_.find(requestId);
    if (it == entries_.end()) return false;
    out.filter = &it->second.filter;
    out.groupSetCache = &it->second.groups;
    out.flags = it->second.flags;
    return true;
}

bool AtlasCorridorObjects::Store::put(std::int32_t requestId, os::BitSet&& filter, std::uint8_t flags) {
    Kept& kept = entries_[requestId];
    kept.filter = std::move(filter);
    kept.flags = flags;
    return true;
}

AtlasCorridorObjects::AtlasCorridorObjects(Atlas& atlas) : atlas_(atlas) {}

AtlasCorridorObjects::~AtlasCorridorObjects() = default;

std::uint64_t AtlasCorridorObjects::enumerate(const os::Rect& area, const SearchRequest& request,
                                              CorridorObjectListener& listener) {
    if (!started_ || lastTypes_ != request.types) {
        store_.clear();
        maps_.clear();
        lastTypes_ = request.types;
        started_ = true;
        // The atlas's own choice of maps takes only entries that count
        // elements, which its index counts for routing maps alone: the
        // maps to ask are named here, every map but the routing ones.
        // Without a text there is nothing for the atlas's name indexes to
        // narrow by (they would find no candidate at all): every record of
        // a map qualifies, and its index judges the types.
        for (std::uint32_t n = 0; n < atlas_.mapCount(); ++n) {
            const AtlasIndexEntry* e = atlas_.mapEntry(n);
            if (e == nullptr || (e->entryFlags & kNotSearched) != 0) continue;
            maps_.push_back(n);
            if (!request.matcher.hasQuery()) store_.put(static_cast<std::int32_t>(n), os::BitSet(), 0);
        }
    }
    SearchRequest asked(request);
    asked.provider = &store_;
    asked.mapNumbers = &maps_;
    asked.filter = nullptr;
    Forward forward(atlas_, listener);
    return static_cast<std::uint64_t>(atlas_.searchObjectsWithCallback(area, asked, forward));
}

}  // namespace map
