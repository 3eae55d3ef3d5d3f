// Routing index tables and name trees come from map files: whatever they
// hold, entry values, link walks, link and value look-ups and the name
// token walk (with its separator retry and name display) must end in
// answers, the map format error or the bit readers' IO error, never a
// crash, an endless pass or an unbounded allocation.
//
// Input: a 1-byte selector, then
//   selector even: byte 1 the index header's offset, then the map bytes;
//   selector odd:  byte 1 the query's length n (low 4 bits), n query
//                  characters (one byte each), then the name tree.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/formats/indexes/MapContentReader.h"
#include "map/sections/NameTokenReader.h"
#include "map/sections/RoutingIndex.h"
#include "map/testing/BorrowedSource.h"

namespace {

constexpr std::uint32_t kEntries = 8;
constexpr std::uint32_t kLinksPerEntry = 4096;
constexpr std::uint32_t kWords = 64;
constexpr int kNames = 256;

template <typename F>
void tolerate(F f) {
    try {
        f();
    } catch (const map::MapFormatException&) {
    } catch (const os::IOException&) {
    }
}

void readIndex(const std::uint8_t* data, std::size_t size) {
    const std::uint32_t offset = data[0];
    map::testing::BorrowedSource source(data + 1, size - 1);
    map::RoutingIndexTable table;
    tolerate([&] { table.open(&source, offset); });
    std::vector<map::RoutingIndexTable::ElementId> seen;
    for (std::uint32_t i = 0; i < kEntries; ++i) {
        tolerate([&] { (void)table.entryValues(i); });
        tolerate([&] {
            map::RoutingIndexTable::LinkIterator it = table.links(i);
            for (std::uint32_t n = 0; n < kLinksPerEntry; ++n) {
                const auto link = it.next();
                if (!link) break;
                if (seen.size() < kWords) seen.push_back(link->element);
            }
        });
        for (std::int32_t m = 0; m < 4; ++m) tolerate([&] { (void)table.findLink(i, m); });
        for (map::RoutingIndexTable::ElementId e : seen)
            tolerate([&] {
                (void)table.findLink(i, app::RoutingGraph::mapOfElementId(static_cast<std::uint32_t>(e)));
            });
    }
    // The elements looked up: those the links name and the input's words.
    for (std::size_t k = 0; k + 4 <= size && seen.size() < 2 * kWords; k += 4)
        seen.push_back(static_cast<map::RoutingIndexTable::ElementId>(
            data[k] | data[k + 1] << 8 | data[k + 2] << 16 | std::uint32_t{data[k + 3]} << 24));
    for (map::RoutingIndexTable::ElementId e : seen) tolerate([&] { (void)table.lookup(e); });
}

void readNames(const std::uint8_t* data, std::size_t size) {
    const std::size_t n = data[0] & 15;
    if (size < 1 + n) return;
    std::u16string query;
    for (std::size_t i = 0; i < n; ++i) query.push_back(data[1 + i]);
    const std::uint8_t* tree = data + 1 + n;
    os::CMemoryInputStream stream(tree, static_cast<std::uint32_t>(size - 1 - n));
    map::MapContentReader content;
    tolerate([&] {
        content.open(stream, os::SearchPattern(false), false, map::MapContentReader::kFixedHeader);
        map::NameTokenReader reader(content,
                                    os::String(query.data(), static_cast<std::uint32_t>(query.size())));
        for (int i = 0; i < kNames && reader.next(); ++i) {
            std::int32_t position = 0;
            (void)reader.currentName(position);
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    if (data[0] & 1)
        readNames(data + 1, size - 1);
    else
        readIndex(data + 1, size - 1);
    return 0;
}
