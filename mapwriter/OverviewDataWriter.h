// The overview data of an atlas file: the overview node groups and the
// routing data directory that says where each map's overview graph data
// lies, and broken variants of both.
//
// Node groups: per group a 32-bit count and that many 32-bit element ids,
// then a count of 0.  Directory: a 32-bit base word b, then per map m, at
// byte 8 m + 4, the position c of the map's data stored as
// c - (directory position) + b, and a further word.  All little-endian.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace map::writer {

struct OverviewNodeGroup {
    std::vector<std::uint32_t> ids;
    // Written in place of the true count.
    std::optional<std::uint32_t> count;
};

struct OverviewNodeDescription {
    std::vector<OverviewNodeGroup> groups;
    // The closing count of 0.
    bool terminated = true;
    // Cuts the bytes to this length (0: whole).
    std::size_t cutTo = 0;
};

std::vector<std::uint8_t> writeOverviewNodes(const OverviewNodeDescription& d);

struct RoutingDirectoryDescription {
    std::uint32_t base = 0;
    // Per map: the absolute position of its overview graph data (below
    // format 70 the tile, from 70 on the word that locates it in the map's
    // file).
    std::vector<std::uint32_t> positions;
    // The word behind each position.
    std::uint32_t entryWord = 0;
};

// The directory as it lies at position of the file.
std::vector<std::uint8_t> writeRoutingDirectory(const RoutingDirectoryDescription& d, std::uint32_t position);

}  // namespace map::writer
