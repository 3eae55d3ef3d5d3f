// Writes overlay packets: level groups, element lists and road paths with
// their values, as a sender puts them on the wire.  Broken packets (another
// version, counts beyond the data) are written on request.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace map::writer {

struct OverlayGroup {
    std::uint32_t level = 0;  // as stored: the level plus the level base
    std::vector<std::uint32_t> ids;
};

struct OverlayExtra {
    bool present = false;
    bool reuse = false;  // reuse the last extra of this position in the path
    std::uint32_t value = 0;
};

struct OverlayValue {
    std::uint32_t kind = 1;  // written only in packets without the reset flag
    std::uint32_t index = 0;
    OverlayExtra first;
    OverlayExtra second;
};

struct OverlayPath {
    std::vector<std::uint32_t> steps;  // at least one
    // Writes the more-steps flag and a count even for a single step.
    bool countOneStep = false;
    // Absent: the flag that keeps the previous path's value.
    std::optional<std::uint32_t> c, d, startNode, secondNode;
    std::vector<OverlayValue> values;
};

struct OverlayPacket {
    std::uint32_t version = 8;
    bool reset = false;
    std::uint32_t levelBase = 0;
    std::vector<OverlayGroup> groups;
    std::vector<std::uint32_t> elements;  // only without the reset flag
    std::uint32_t listValue = 0;
    std::vector<std::uint32_t> list;
    std::uint32_t reserved = 0;
    std::uint32_t lastValue = 0;
    // Path step, node, C, D, extra, path length and count widths.
    std::uint32_t widths[7] = {4, 8, 8, 8, 8, 4, 4};
    std::vector<std::uint32_t> valueTable;
    std::vector<OverlayPath> paths;
    // Added to the stated counts of the plain element list and of the
    // paths, for packets that promise more than they hold.
    std::uint32_t extraElements = 0;
    std::uint32_t extraPaths = 0;
};

std::vector<std::uint8_t> writeOverlayPacket(const OverlayPacket& p);

}  // namespace map::writer
