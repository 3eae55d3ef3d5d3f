// Street entries come from map files: whatever a street's data reference
// points at, asking whether it has buildings, crossings or ranges and
// listing them must end in answers, the map format error or the bit
// readers' IO error, never a crash, an endless pass or an unbounded
// allocation.
//
// Input: a 16-byte prefix, then a whole map file.
//   byte 0   settings: bit 0 the traffic layout's class, bit 1 range group
//            points are read (x and y each half of the point width), bit 2 the
//            routing maps' reading of the traffic layout, bit 3 the street
//            is searched for a house number, bit 4 buildings and numbers
//            are matched against a typed text
//   bytes 4-7 the street's data reference, 8-11 and 12-15 its bounds' width
//            and height in map units
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/system/Exception.h"
#include "base/text/LocalizedNames.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/formats/ClassicVectorMap.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/MapObject.h"
#include "map/testing/BorrowedSource.h"

namespace {

using namespace map;

constexpr std::size_t kPrefix = 16;

std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// The map answers the street's owner and names itself, as the atlas would.
template <class Base>
class FuzzStreetMap : public Base {
public:
    FuzzStreetMap(MapFileLocation& location, bool codedPoints, bool traffic)
        : VectorMapBase(location, 1), codedPoints_(codedPoints), traffic_(traffic) {
        city.kind = MapObject::kCity;
    }

    MapObject city;

    void loadObjectDetails(MapObject& object) override {
        MapObjectDetails& details = object.details.emplace();
        details.names.add(1033,
                          os::String(object.kind == MapObject::kCity ? u"Springfield" : u"Main Street"));
        object.flags |= MapObject::kDetailsLoaded | MapObject::kNamesCompleted;
    }
    MapObject* getObjectOwner(const MapObject& object) override {
        return object.kind == MapObject::kStreet ? &city : nullptr;
    }
    std::uint16_t getObjectLanguage(const MapObject&) override { return 1033; }
    void readRoutingBlock(std::uint32_t count, std::uint32_t width, os::BitReader& reader,
                          std::vector<os::Point>& out) override {
        if (!codedPoints_ || width == 0) return VectorMapBase::readRoutingBlock(count, width, reader, out);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t x = reader.read(width / 2);
            const std::uint32_t y = reader.read(width - width / 2);
            out.push_back(os::Point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
        }
    }
    bool tmcCheckAnswer() const { return traffic_; }

private:
    bool codedPoints_;
    bool traffic_;
};

class FuzzTrafficMap : public FuzzStreetMap<ClassicVectorMapTmc> {
public:
    FuzzTrafficMap(MapFileLocation& location, bool codedPoints, bool traffic)
        : VectorMapBase(location, 1), FuzzStreetMap<ClassicVectorMapTmc>(location, codedPoints, traffic) {}
    bool tmcCheck(const MapObject&) override { return tmcCheckAnswer(); }
};

// The whole entry is read by a search of query 2, whose filter accepts
// nothing (every number is still made); the crossings are listed with the
// keyboard hints.  Listing buildings and numbers through the matcher costs
// far more per number, and a damaged entry may give hundreds of thousands:
// only inputs that ask for it do.
void exercise(Map& map, MapObject& street, bool matchNumbers) {
    for (std::int32_t query = 0; query < 3; ++query) map.hasObjectSubData(street, query);
    const struct {
        const char16_t* typed;
        std::int32_t query;
        bool hints;
        bool wanted;
    } searches[] = {{u"", 2, false, true}, {u"", 1, true, true}, {u"1", 0, false, matchNumbers}};
    for (const auto& s : searches) {
        if (!s.wanted) continue;
        CharacterIndex hints;
        std::unique_ptr<FoundObjectIterator> found(
            map.findAddressObjects(street, os::SearchPattern(os::String(s.typed), true),
                                   s.hints ? &hints : nullptr, s.query));
        if (found == nullptr) continue;
        for (FoundObject* f = found->current(); f != nullptr; f = found->next()) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kPrefix) return 0;
    const std::uint8_t settings = data[0];
    MapFileLocation location;
    location.streamSource = new testing::BorrowedSource(data + kPrefix, size - kPrefix);
    std::unique_ptr<Map> map;
    if (settings & 1) {
        map = std::make_unique<FuzzTrafficMap>(location, (settings & 2) != 0, (settings & 4) != 0);
    } else {
        map = std::make_unique<FuzzStreetMap<ClassicVectorMap>>(location, (settings & 2) != 0, false);
    }
    map->setLanguage(1033);
    Map::setCurrentMap(map.get());

    MapObject houseSearch;
    houseSearch.detail = 22;
    houseSearch.kind = MapObject::kCity;
    MapObject street;
    street.kind = MapObject::kStreet;
    street.dataReference = u32(data + 4);
    const os::Rect bounds{0x100000, 0x200000,
                          static_cast<std::int32_t>(0x100000 + (u32(data + 8) & 0x3FFFFFFF)),
                          static_cast<std::int32_t>(0x200000 + (u32(data + 12) & 0x3FFFFFFF))};
    street.setGeometry(nullptr, &bounds);
    if (settings & 8) street.parent = &houseSearch;
    try {
        if (map->open(0)) exercise(*map, street, (settings & 16) != 0);
    } catch (const os::IOException&) {
    } catch (const MapFormatException&) {
    }
    Map::setCurrentMap(nullptr);
    return 0;
}
