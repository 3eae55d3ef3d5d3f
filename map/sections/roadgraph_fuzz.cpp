// Road graph sections come from map files: whatever the header and the
// tables hold, reading the header, loading the tables (twice: the second
// call must find them loaded) and decoding class entries must end in a
// graph, the map format error or the bit readers' IO error, never a crash,
// an endless pass or an unbounded allocation.
//
// Input: a 4-byte prefix, then the map bytes.
//   bytes 0-3  the header's offset in the map bytes (little-endian)
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/sections/RoadGraphData.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/GraphFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < map::testing::kGraphFuzzPrefix) return 0;
    const std::uint32_t offset = map::testing::graphHeaderOffset(data);
    map::testing::BorrowedSource source(data + map::testing::kGraphFuzzPrefix,
                                        size - map::testing::kGraphFuzzPrefix);
    std::unique_ptr<os::InputStream> header(source.openStream(offset, 0));
    if (!header) return 0;
    try {
        map::RoadGraphData graph(*header, source, offset, false);
        for (int pass = 0; pass < 2; ++pass) {
            try {
                graph.ensureTables(source);
            } catch (const map::MapFormatException&) {
            } catch (const os::IOException&) {
            }
        }
        if (graph.isLoaded() && graph.table(map::RoadGraphData::Via1)) {
            // Class entries read from the input itself.
            os::CMemoryInputStream records(data, static_cast<std::uint32_t>(size));
            os::BitReader bits = os::BitReader::BitReaderAt(records, 0, 0);
            try {
                for (int i = 0; i < 16; ++i) (void)graph.readClassEntry(bits, true);
            } catch (const map::MapFormatException&) {
            } catch (const os::IOException&) {
            }
        }
    } catch (const map::MapFormatException&) {
    } catch (const os::IOException&) {
    }
    return 0;
}
