/*
 * Two lookups driven by a section's graph header: one finds a key's index in a sorted mask table,
 * gated by the header's version, and the other decodes a bit-packed list found at the header's
 * position. The list reader opens its own stream and checks sizes and positions as it goes.
 * Records appended before a throw stay in the caller's vector.
 */
#include "map/sections/GraphSectionUtilities.h"

#include <algorithm>
#include <memory>

#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "map/sections/GraphRecordBits.h"
#include "map/sections/MapGraphSection.h"

namespace map {

std::uint32_t classMaskColumn(const MapGraphSection& section, std::uint32_t key) {
    const RoadGraphData& data = section.data();
    if (data.header().version < 29) return 0;
    const std::vector<std::uint32_t>& masks = data.classMasks();
    const auto at = std::lower_bound(masks.begin(), masks.end(), key);
    // With masks 4, 9, 12, key 9 gives 1 and key 10 gives 0. Key 4 also gives 0, so a caller
    // cannot tell the first mask from a miss.
    if (at == masks.end() || *at != key) return 0;
    return static_cast<std::uint32_t>(at - masks.begin());
}

std::size_t readConditionRecords(MapGraphSection& section, std::vector<ConditionRecord>& out) {
    const std::uint64_t list = section.data().header().conditionRecordList;
    const std::unique_ptr<os::InputStream> stream(section.streams().provider().openStream(list, 0));
    if (!stream) throwMapFormat();
    os::BitReader bits = graphbits::readerAt(*stream, 0, 0);
    const std::uint32_t widthA = graphbits::take(bits, 5);
    const std::uint32_t widthB = graphbits::take(bits, 5);
    const std::uint32_t count = graphbits::take(bits, 32);
    // Every record holds at least its two presence bits and both fields,
    // so the count cannot promise more records than the bits left.
    if (std::uint64_t{count} * (2 + widthA + widthB) > bitsLeft(bits)) throwMapFormat();
    const std::uint32_t idWidth = section.context().textIdWidth();
    // Reserving comes after the check above, so a corrupt count throws before it can ask for a
    // huge allocation.
    out.reserve(out.size() + count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int32_t textId =
            graphbits::takeBit(bits) ? static_cast<std::int32_t>(graphbits::take(bits, idWidth)) : -1;
        const std::int32_t value =
            graphbits::takeBit(bits) ? static_cast<std::int32_t>(graphbits::take(bits, idWidth)) : -1;
        const std::uint32_t back = graphbits::take(bits, widthA);
        const std::uint32_t further = graphbits::take(bits, widthB);
        // Positions are stored as distances back from the list's start: with the list at 1000, 40
        // gives 960. A distance of 1001 would wrap the unsigned subtraction below.
        if (back > list) throwMapFormat();
        ConditionRecord& record = out.emplace_back();
        record.text = section.localText(textId);
        record.value = value;
        record.position = list - back;
        record.further = further;
    }
    return out.size();
}

}  // namespace map
