/*
 * Builds two byte blocks from 32-bit words that putOverviewWord stores lowest byte first: the node
 * groups and the routing directory.
 */
#include "mapwriter/OverviewDataWriter.h"

namespace map::writer {

namespace {

void putOverviewWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> writeOverviewNodes(const OverviewNodeDescription& d) {
    std::vector<std::uint8_t> out;
    for (const OverviewNodeGroup& g : d.groups) {
        // A given count replaces only the number; the ids that follow stay as they are.
        putOverviewWord(out, g.count.value_or(static_cast<std::uint32_t>(g.ids.size())));
        for (const std::uint32_t id : g.ids) putOverviewWord(out, id);
    }
    if (d.terminated) putOverviewWord(out, 0);
    // A length at or beyond the end changes nothing.
    if (d.cutTo != 0 && d.cutTo < out.size()) out.resize(d.cutTo);
    return out;
}

std::vector<std::uint8_t> writeRoutingDirectory(const RoutingDirectoryDescription& d,
                                                std::uint32_t position) {
    std::vector<std::uint8_t> out;
    putOverviewWord(out, d.base);
    // Map m's word lies at 8 m + 4: the base word takes the first half of
    // the first entry.
    for (const std::uint32_t c : d.positions) {
        // Unsigned arithmetic wraps, so data before the directory also works. With c 1000,
        // position 600 and base 16 the word is 416.
        putOverviewWord(out, c - position + d.base);
        putOverviewWord(out, d.entryWord);
    }
    return out;
}

}  // namespace map::writer
