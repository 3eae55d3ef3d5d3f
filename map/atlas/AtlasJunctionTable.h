// The junction table as the atlas index stores it: the border node tables
// that atlas creation writes (BorderNodeLinks::writeTables), read back.
//
// Six bit-packed tables, each starting on a whole byte, then their
// directory: the members of every junction sorted by map (A), the
// junctions with their first member, member count and point (B), every
// member once more under its map, sorted by element id (C), the runs of C
// that belong to one map (D) and each map's list of runs (E).  The tables
// are taken into memory whole and checked against each other when the
// table is opened, so that the look-ups, binary searches over the runs,
// never step outside them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "map/atlas/JunctionTable.h"

namespace os {
class StreamSource;
}

namespace map {

class Atlas;

class AtlasJunctionTable final : public JunctionTable {
public:
    // Reads the tables whose directory lies at directoryPosition of source.
    // Positions, counts and widths that do not fit each other or the source
    // throw MapFormatException.
    AtlasJunctionTable(os::StreamSource& source, std::uint32_t directoryPosition);
    ~AtlasJunctionTable() override;

    std::int32_t junctionOf(std::uint32_t elementId) const override;
    std::uint32_t memberIn(std::int32_t junction, std::int32_t mapNumber) const override;
    void members(std::int32_t junction, std::vector<Member>& out) const override;
    os::Point point(std::int32_t junction) const override;
    // The index's tables carry no flags of their own: always 0.
    std::uint32_t flags() const override { return 0; }
    std::uint32_t junctionCount() const override { return groupCount_; }

    // The number of map lines in table E (the highest map number with
    // junction members, plus one).
    std::uint32_t mapCount() const { return mapCount_; }

private:
    struct Table {
        std::uint64_t startBit = 0;
        std::uint64_t bits = 0;
    };
    std::uint64_t readBits(std::uint64_t bit, std::uint32_t width) const;
    std::uint32_t field(const Table& table, std::uint64_t record, std::uint32_t recordWidth,
                        std::uint32_t offset, std::uint32_t width) const;
    void check() const;
    // First member and member count of group g (below groupCount_).
    void groupRange(std::uint32_t g, std::uint32_t& first, std::uint32_t& count) const;
    std::uint32_t memberId(std::uint32_t index) const;

    std::vector<std::uint8_t> bytes_;
    Table members_, groups_, entries_, runs_, maps_;
    std::uint32_t groupCount_ = 0;
    std::uint32_t mapCount_ = 0;
    std::uint32_t memberWidth_ = 0, sizeWidth_ = 0, itemWidth_ = 0, runLengthWidth_ = 0;
    std::uint32_t runFirstWidth_ = 0, runWidth_ = 0, mapRunWidth_ = 0, groupWidth_ = 0;
};

// The atlas's junction table from its index (header offset 96); null when
// the index has none.  Throws MapFormatException as AtlasJunctionTable does.
std::unique_ptr<JunctionTable> openJunctionTable(Atlas& atlas);

}  // namespace map
