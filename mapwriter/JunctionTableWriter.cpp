#include "mapwriter/JunctionTableWriter.h"

#include <algorithm>

#include "mapwriter/BitSink.h"
#include "mapwriter/RoutingGraphFileWriter.h"

namespace map::writer {

namespace {

std::uint32_t widthOr(const std::optional<std::uint32_t>& given, std::uint64_t largest) {
    return given ? *given : static_cast<std::uint32_t>(bitWidth(largest));
}

void appendTable(std::vector<std::uint8_t>& out, BitSink& bits) {
    bits.alignToByte();
    out.insert(out.end(), bits.bytes().begin(), bits.bytes().end());
    bits = BitSink();
}

}  // namespace

WrittenJunctionTable writeJunctionTable(const JunctionTableRecords& r) {
    std::uint64_t largestFirstMember = 0, largestCount = 0, largestFirstEntry = 0, largestLength = 0,
                  largestFirstRun = 0, largestRunCount = 0;
    for (const JunctionGroupRecord& g : r.groups) {
        largestFirstMember = std::max<std::uint64_t>(largestFirstMember, g.firstMember);
        largestCount = std::max<std::uint64_t>(largestCount, g.memberCount);
    }
    for (const JunctionRunRecord& run : r.runs) {
        largestFirstEntry = std::max<std::uint64_t>(largestFirstEntry, run.firstEntry);
        largestLength = std::max<std::uint64_t>(largestLength, run.length);
    }
    for (const JunctionMapLine& m : r.maps) {
        largestFirstRun = std::max<std::uint64_t>(largestFirstRun, m.firstRun);
        largestRunCount = std::max<std::uint64_t>(largestRunCount, m.runCount);
    }
    // As atlas creation sizes them: by the totals, not the largest values.
    const std::uint32_t memberWidth =
        widthOr(r.memberWidth, std::max<std::uint64_t>(r.members.size(), largestFirstMember));
    const std::uint32_t sizeWidth = widthOr(r.sizeWidth, largestCount);
    const std::uint32_t groupCount = r.groupCount.value_or(static_cast<std::uint32_t>(r.groups.size()));
    const std::uint32_t groupWidth = widthOr(r.groupWidth, groupCount);
    const std::uint32_t itemWidth =
        widthOr(r.itemWidth, std::max<std::uint64_t>(r.entries.size(), largestFirstEntry));
    const std::uint32_t runLengthWidth = r.runLengthWidth.value_or(std::max(1u, widthOr({}, largestLength)));
    const std::uint32_t runFirstWidth = r.runFirstWidth.value_or(1);
    const std::uint32_t runWidth =
        widthOr(r.runWidth, std::max<std::uint64_t>(r.runs.size(), largestFirstRun));
    const std::uint32_t mapRunWidth = widthOr(r.mapRunWidth, largestRunCount);
    const std::uint32_t mapCount = r.mapCount.value_or(static_cast<std::uint32_t>(r.maps.size()));

    std::vector<std::uint8_t> out(r.lead, 0);
    std::uint32_t position[5] = {};
    BitSink bits;

    position[0] = static_cast<std::uint32_t>(out.size());
    for (const JunctionMemberRecord& m : r.members) {
        bits.put(m.id, 32);
        bits.put(0, 1);
        bits.putBit(m.flag);
    }
    appendTable(out, bits);

    position[1] = static_cast<std::uint32_t>(out.size());
    for (const JunctionGroupRecord& g : r.groups) {
        bits.put(g.firstMember, static_cast<int>(memberWidth));
        bits.put(g.memberCount, static_cast<int>(sizeWidth));
        bits.put(static_cast<std::uint32_t>(g.x), 32);
        bits.put(static_cast<std::uint32_t>(g.y), 32);
    }
    appendTable(out, bits);

    position[2] = static_cast<std::uint32_t>(out.size());
    for (const JunctionEntryRecord& e : r.entries) {
        bits.put(e.id, 32);
        bits.put(e.group, static_cast<int>(groupWidth));
        bits.putBit(e.flag);
    }
    appendTable(out, bits);

    const std::uint32_t runsAt = static_cast<std::uint32_t>(out.size());
    for (const JunctionRunRecord& run : r.runs) {
        bits.put(0, static_cast<int>(runFirstWidth));
        bits.put(run.firstEntry, static_cast<int>(itemWidth));
        bits.put(run.length, static_cast<int>(runLengthWidth));
    }
    appendTable(out, bits);

    const std::uint32_t mapsAt = static_cast<std::uint32_t>(out.size());
    for (const JunctionMapLine& m : r.maps) {
        bits.put(m.firstRun, static_cast<int>(runWidth));
        bits.put(m.runCount, static_cast<int>(mapRunWidth));
    }
    appendTable(out, bits);
    // The directory lists E before D.
    position[3] = mapsAt;
    position[4] = runsAt;

    WrittenJunctionTable written;
    written.directory = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 5; ++i) bits.put(r.positions[i].value_or(position[i]), 32);
    bits.put(groupCount, 32);
    bits.put(mapCount, 32);
    for (const std::uint32_t width :
         {memberWidth, sizeWidth, itemWidth, runLengthWidth, runFirstWidth, runWidth, mapRunWidth})
        bits.put(width & 31, 5);
    appendTable(out, bits);
    if (r.cutTo != 0 && r.cutTo < out.size()) out.resize(r.cutTo);
    written.bytes = std::move(out);
    return written;
}

JunctionTableRecords junctionTableRecords(const std::vector<JunctionDescription>& junctions) {
    JunctionTableRecords r;
    std::uint32_t highestMap = 0;
    bool anyMember = false;
    std::vector<std::vector<JunctionEntryRecord>> byMap;
    for (std::uint32_t g = 0; g < junctions.size(); ++g) {
        std::vector<JunctionMemberDescription> members = junctions[g].members;
        std::stable_sort(members.begin(), members.end(),
                         [](const auto& a, const auto& b) { return a.mapNumber < b.mapNumber; });
        r.groups.push_back({static_cast<std::uint32_t>(r.members.size()),
                            static_cast<std::uint32_t>(members.size()), junctions[g].x, junctions[g].y});
        for (const JunctionMemberDescription& m : members) {
            const std::uint32_t id = routingGraphElementId(m.mapNumber, m.localId);
            r.members.push_back({id, m.flag});
            if (byMap.size() <= m.mapNumber) byMap.resize(m.mapNumber + 1);
            byMap[m.mapNumber].push_back({id, g, m.flag});
            highestMap = std::max(highestMap, m.mapNumber);
            anyMember = true;
        }
    }
    if (!anyMember) return r;
    for (std::uint32_t map = 0; map <= highestMap; ++map) {
        std::vector<JunctionEntryRecord>& entries = byMap[map];
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.id < b.id; });
        if (entries.empty()) {
            r.maps.push_back({static_cast<std::uint32_t>(r.runs.size()), 0});
            continue;
        }
        r.maps.push_back({static_cast<std::uint32_t>(r.runs.size()), 1});
        r.runs.push_back(
            {static_cast<std::uint32_t>(r.entries.size()), static_cast<std::uint32_t>(entries.size())});
        r.entries.insert(r.entries.end(), entries.begin(), entries.end());
    }
    return r;
}

}  // namespace map::writer
