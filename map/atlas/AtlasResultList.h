// The answers of several maps to one atlas query, as one list.  Items are
// numbered across the maps in the order the maps were added; item i belongs
// to the first map whose items reach past i.  Each map that answered stays
// taken (one use) until the list goes, so its answer can still be decoded.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "map/formats/MapObjectList.h"

namespace map {

class Atlas;
class Map;

class AtlasResultList final : public MapObjectList {
public:
    struct Entry {
        Map* map = nullptr;
        std::unique_ptr<MapObjectList> list;
        std::uint32_t count = 0;
        std::uint32_t mapNumber = 0;
    };

    // Room for expectedMaps answers is taken at once.
    explicit AtlasResultList(Atlas& atlas, std::uint32_t expectedMaps = 0);
    // Destroys the maps' answers, then gives each map its use back.
    ~AtlasResultList() override;

    // Takes over the answer of map number mapNumber (taken once for use).
    // An empty answer is destroyed at once and the map's use given back.
    void add(Map* map, std::uint32_t mapNumber, std::unique_ptr<MapObjectList> list);

    std::uint32_t count() override { return total_; }
    // The item's mapNumber says which map it came from.
    bool get(std::uint32_t index, ObjectInfo& out, std::uint32_t flags) override;
    void setReference(const os::Point& point) override;
    // Asked of the map the item came from; nothing when no entry is that map's.
    os::StringMap* readContacts(const ObjectInfo& item) override;
    std::uint32_t readPoints(const ObjectInfo& item, os::Point* out, std::uint32_t maximum) override;

    const std::vector<Entry>& entries() const { return entries_; }

private:
    Entry* entryOf(const ObjectInfo& item);

    Atlas& atlas_;
    std::vector<Entry> entries_;
    std::uint32_t total_ = 0;
};

}  // namespace map
