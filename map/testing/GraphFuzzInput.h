// The road graph fuzz targets' input: the offset of the graph's header in
// 4 little-endian bytes, then the map bytes.  Header-only, so that fuzz
// targets need no test library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/memory/RefObject.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/sections/GraphRecordReader.h"
#include "map/sections/MapGraphSection.h"
#include "map/sections/MapSectionContext.h"
#include "map/sections/RoadGraphData.h"
#include "map/testing/BorrowedSource.h"

namespace map::testing {

constexpr std::size_t kGraphFuzzPrefix = 4;

inline std::uint32_t graphHeaderOffset(const std::uint8_t* input) {
    return input[0] | (input[1] << 8) | (input[2] << 16) | (std::uint32_t{input[3]} << 24);
}

// A fuzz input for the graph whose header is at headerOffset of map.
inline std::vector<std::uint8_t> graphFuzzInput(std::uint32_t headerOffset,
                                                const std::vector<std::uint8_t>& map) {
    std::vector<std::uint8_t> input;
    input.reserve(kGraphFuzzPrefix + map.size());
    for (int i = 0; i < 4; ++i) input.push_back(static_cast<std::uint8_t>(headerOffset >> (8 * i)));
    input.insert(input.end(), map.begin(), map.end());
    return input;
}

// Runs f; the errors a damaged map may end in are passed over.
template <class F>
void passOverDamage(F&& f) {
    try {
        f();
    } catch (const map::MapFormatException&) {
    } catch (const os::IOException&) {
    }
}

// Reads the first count nodes and their points, each on its own.
inline void readNodes(GraphRecordReaderBase& reader, std::uint32_t count) {
    for (std::uint32_t id = 0; id < count; ++id)
        passOverDamage([&] {
            NodeRecord node;
            reader.readNode(id, node);
            os::Point3 point;
            reader.nodePoint(id, point);
        });
}

// Opens the graph of a fuzz input and, where wanted(version) takes its
// version, gives walk(section) a section over it: once as it opens, once
// more with the edge index cache on.
template <class Wanted, class Walk>
void walkGraphFuzzInput(const std::uint8_t* input, std::size_t size, Wanted&& wanted, Walk&& walk) {
    if (size < kGraphFuzzPrefix) return;
    const std::uint32_t offset = graphHeaderOffset(input);
    BorrowedSource source(input + kGraphFuzzPrefix, size - kGraphFuzzPrefix);
    std::unique_ptr<os::InputStream> header(source.openStream(offset, 0));
    if (!header) return;
    passOverDamage([&] {
        RoadGraphData graph(*header, source, offset, false);
        graph.ensureTables(source);
        if (!wanted(graph.header().version)) return;
        struct Streams {
            ~Streams() { set->release(); }
            GraphStreamSet* set;
        } streams{new GraphStreamSet(source)};
        auto context = os::RefPtr<MapSectionContext>::adopt(new MapSectionContext(nullptr, 0));
        MapGraphSection section(graph, *streams.set, *context);
        walk(section);
        section.enableEdgeIndexCache();
        walk(section);
    });
}

}  // namespace map::testing
