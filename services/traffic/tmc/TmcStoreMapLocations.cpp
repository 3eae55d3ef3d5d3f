// The stores' TMC look-ups over the program's current map.  The atlas walks
// the location chains of its groups' tables; a single map only knows the
// points of its own table.
#include <atomic>

#include "map/atlas/Atlas.h"
#include "map/formats/Map.h"
#include "map/formats/MapTypes.h"
#include "services/traffic/tmc/TmcStore.h"

namespace services::traffic {

namespace {

class CurrentMapLocations final : public TmcMapLocations {
public:
    bool mapOpen() override { return map::Map::currentMap() != nullptr; }

    // Zero stands for no open map; TmcLocationLevels keeps this stamp and builds its levels anew
    // when it differs.
    std::uint32_t mapStamp() override {
        map::Map* map = map::Map::currentMap();
        return map != nullptr ? map->getStamp() : 0;
    }

    void chain(std::uint32_t word, std::uint32_t table, std::uint32_t extent,
               std::vector<std::uint16_t>& chain) override {
        // Emptied before the cast, so a caller finds no locations of an earlier look-up when no
        // atlas is open.
        chain.clear();
        if (auto* atlas = dynamic_cast<map::Atlas*>(map::Map::currentMap()))
            atlas->findTmcLocationByKey(word, table, extent, chain, true);
    }

    os::Point point(std::uint32_t table, std::uint16_t code, std::uint32_t direction) override {
        map::Map* map = map::Map::currentMap();
        map::TmcLocation location;
        // Bit 16 carries the direction above the 16-bit code: code 300 gives 300 one way and 65836
        // the other.
        const std::uint32_t value = std::uint32_t{code} | (direction != 0 ? 1u : 0u) << 16;
        if (auto* atlas = dynamic_cast<map::Atlas*>(map))
            atlas->findTmcLocation({table, value}, location);
        else if (map != nullptr)
            map->lookupTmcLocation(location, value);
        return {location.first, location.second};
    }
};

// Null means that current() answers with the look-ups over the open map. The pointer is not owned:
// whoever installs an object must keep it alive until another pointer, or null, replaces it.
std::atomic<TmcMapLocations*> installed{nullptr};

}  // namespace

TmcMapLocations& TmcMapLocations::current() {
    static CurrentMapLocations overCurrentMap;
    TmcMapLocations* locations = installed.load();
    return locations != nullptr ? *locations : overCurrentMap;
}

void TmcMapLocations::install(TmcMapLocations* locations) { installed.store(locations); }

}  // namespace services::traffic
