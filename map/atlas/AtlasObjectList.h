// The objects an atlas found near a point: the answers of several maps in
// one list.  Each map that answered stays taken (one use) until the list
// goes, so its answer can still be decoded; item i belongs to the first map
// whose items reach past i.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "map/formats/MapObjectList.h"

namespace map {

class Atlas;
class Map;

class AtlasObjectList final : public MapObjectList {
public:
    struct Entry {
        Map* map = nullptr;
        std::unique_ptr<MapObjectList> list;
        std::uint32_t count = 0;
        std::uint32_t mapNumber = 0;
    };

    explicit AtlasObjectList(Atlas& atlas) : atlas_(atlas) {}
    // Destroys the maps' answers, then gives each map its use back.
    ~AtlasObjectList() override;

    // Takes over map n's answer; the list gives the map's use back when it goes.
    void add(std::uint32_t mapNumber, Map* map, std::unique_ptr<MapObjectList> list);

    std::uint32_t count() override { return total_; }
    // The item's mapNumber says which map it came from.
    bool get(std::uint32_t index, SearchItem& out, std::uint32_t flags) override;
    void setReference(const os::Point& point) override;
    // Asked of the map the item came from; nothing when no entry is that map's.
    os::StringMap* readContacts(const SearchItem& item) override;
    std::uint32_t readPoints(const SearchItem& item, os::Point* out, std::uint32_t maximum) override;

    const std::vector<Entry>& entries() const { return entries_; }

private:
    Entry* entryOf(const SearchItem& item);

    Atlas& atlas_;
    std::vector<Entry> entries_;
    std::uint32_t total_ = 0;
};

}  // namespace map
