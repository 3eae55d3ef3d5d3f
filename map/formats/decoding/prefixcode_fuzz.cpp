// Prefix code tables come straight from map files: any bytes must give a
// table, false or the IO error, never a crash, a hang or a huge allocation,
// and skipping a table must end where reading it did.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/decoding/PrefixCodeTable.h"

namespace {

std::int64_t positionOf(const os::BitReader& r) { return r.wordOffset * 8 + r.bitPosition; }

}  // namespace

// The first byte picks the encoding (low two bits, 3 being unknown) and
// readOrFixed over read (bit 2); the rest is the table and then symbols.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int encoding = data[0] & 3;
    const bool orFixed = (data[0] & 4) != 0;
    const std::uint32_t length = static_cast<std::uint32_t>(size - 1);

    os::CMemoryInputStream input(data + 1, length);
    os::BitReader bits = os::BitReader::BitReaderAt(input, 0, 0);
    map::PrefixCodeTable table;
    bool loaded = false;
    std::int64_t tableEnd = 0;
    try {
        loaded = orFixed ? table.readOrFixed(bits, encoding) : table.read(bits, encoding);
        tableEnd = positionOf(bits);
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    if (loaded && (table.isFixedWidth() || table.nodeCount() > 0)) {
        try {
            for (int i = 0; i < 1024 && map::bitsLeft(bits) > 0; ++i) table.decode(bits);
        } catch (const os::IOException&) {
        } catch (const map::MapFormatException&) {
        }
    }
    if (!loaded) return 0;

    // A table that reads must skip, to the same bit.
    os::CMemoryInputStream again(data + 1, length);
    os::BitReader skipped = os::BitReader::BitReaderAt(again, 0, 0);
    if (orFixed)
        map::PrefixCodeTable::skipOrFixed(skipped, encoding);
    else
        map::PrefixCodeTable::skip(skipped, encoding);
    if (positionOf(skipped) != tableEnd) std::abort();
    return 0;
}
