// What the address screens ask, answered by the open atlas (or a single
// vector map).  An atlas whose index carries address tables answers every
// level from them: the objects named within the one chosen a level up, and
// a street's buildings and crossings from its own map through the atlas.
// Where the atlas keeps no such tables, the levels come from the address
// directories of its vector maps: countries down to streets by their names, a list within the
// object chosen one level up, with the characters that may follow what was
// typed.  A street's buildings and crossings are the map's own answer.
//
// The maps of an atlas stay taken while the queries live, and so does the
// map object registry, so the objects handed out stay valid.  Application
// thread only; the map must be the current map while the queries are used.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "screens/search/SearchResultList.h"

namespace map {
class Atlas;
class Map;
class VectorMapBase;
}  // namespace map

namespace render {
class MapViewport;
}  // namespace render

namespace search {
class NameSearchIndex;
}  // namespace search

namespace screens {

class AtlasAddressQueries final : public AddressQueries {
public:
    // view (may be null) measures the scale level that shows bounds on a
    // screen of screenSize; mapEvents (may be null) tells of the map closing.
    AtlasAddressQueries(map::Map& map, const render::MapViewport* view, os::Point screenSize,
                        os::EventDispatcher* mapEvents);
    ~AtlasAddressQueries() override;
    AtlasAddressQueries(const AtlasAddressQueries&) = delete;
    AtlasAddressQueries& operator=(const AtlasAddressQueries&) = delete;

    // The queries over the current map, scaled by the main map view on the
    // application's screen and told when the map closes; null without a map.
    static std::unique_ptr<AtlasAddressQueries> ofCurrentMap();

    bool hasAddressSearch() override;
    std::unique_ptr<NameResultCursor> nameSearch(const os::SearchPattern& pattern, ui::CharIndex& next,
                                                 map::MapObject* parent, std::int32_t kind) override;
    std::unique_ptr<map::FoundObjectIterator> findAddressItems(map::MapObject& street,
                                                               const os::SearchPattern& pattern,
                                                               ui::CharIndex& next,
                                                               std::int32_t kind) override;
    bool hasAddressData(map::MapObject& object, std::int32_t kind) override;
    // Neither the directories nor the address tables carry a format value:
    // the levels that hold objects (below the country, in the tables) are
    // present and shown, the city level is required.
    std::uint32_t addressFormat(map::MapObject& country) override;
    os::String descriptionText(map::MapObject& object, std::uint16_t language,
                               std::uint8_t detailKind) override;
    std::vector<std::uint8_t> serialize(map::MapObject& object, std::int32_t mode) override;
    map::MapObject* restore(const std::uint8_t* bytes, std::size_t length, map::MapObject* parent) override;
    std::int32_t scaleLevelShowing(const os::Rect& bounds) override;
    std::int32_t maxScaleLevel() override;
    std::int32_t scaleLevelOf(std::int32_t scaleValue) override;
    os::EventDispatcher* mapEvents() override { return mapEvents_; }

private:
    // A vector map with an address directory, by its number in the atlas.
    struct Source {
        map::VectorMapBase* map = nullptr;
        std::uint16_t mapNumber = 0;
        bool taken = false;
        // The map's name-search section, where streets and towns have their
        // points; null when the map has none.
        std::shared_ptr<search::NameSearchIndex> names;
    };

    // The objects of a level the atlas's address tables name below parent
    // (null: anywhere) for the pattern, with the letters that may follow
    // (next may be null).
    std::vector<map::MapObject*> tableObjects(const os::SearchPattern& pattern, std::vector<char16_t>* next,
                                              map::MapObject* parent, std::int32_t kind);
    // Appends those of one table search: below parent, or at the top.
    void addTableObjects(const os::SearchPattern& pattern, std::vector<char16_t>* next,
                         map::MapObject* parent, std::int32_t kind, std::vector<map::MapObject*>& found);
    // Those the tables find for one text, matched as the pattern says.
    void addTableMatches(const os::String& text, const os::SearchPattern& pattern,
                         std::vector<char16_t>* next, map::MapObject* parent, std::int32_t kind,
                         std::vector<map::MapObject*>& found);

    Source* sourceOf(const map::MapObject& object);
    // Whether record number of level lies under the object (its record of
    // a level above), following the stored parents.
    bool under(Source& source, std::int32_t level, std::int32_t number, const map::MapObject& ancestor);
    std::int32_t recordCount(Source& source, std::int32_t level);
    // The objects of the levels above a record that the map keeps, top
    // down, following the stored parents; the one right above the record,
    // or null for a country or a broken chain.  A street needs its parent to
    // read its name, and the lists show the places above it.
    map::MapObject* storedOwner(Source& source, std::int32_t level, std::int32_t number);
    // The point the map's name-search section gives the record of a level
    // (its entries count the records from 1), (0, 0) when it gives none.
    os::Point namedPoint(Source& source, std::int32_t level, std::int32_t number, const os::String& name);

    map::Map& map_;
    const render::MapViewport* view_;
    os::Point screenSize_;
    os::EventDispatcher* mapEvents_;
    // The atlas when its index carries address tables; null otherwise.
    map::Atlas* tables_ = nullptr;
    std::vector<Source> sources_;
};

}  // namespace screens
