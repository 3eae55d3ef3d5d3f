// Same-name tables come from atlas indexes: whatever the bytes, reading one
// must end in a table, the map format error or the stream's end of data
// inside a count, never read outside the data,
// allocate by a count the data cannot back, or leave a stream without the
// block anywhere but where it was.
//
// Input: the stream the table is read from.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/streams/DataReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/formats/objects/SameNameTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    // An exact copy, so that a read one byte too far is seen.
    const std::vector<std::uint8_t> bytes(data, data + size);
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    os::DataReader reader(stream);
    map::SameNameTable table;
    try {
        table.read(reader);
    } catch (const map::MapFormatException&) {
        return 0;
    } catch (const os::EOFException&) {
        return 0;
    }
    const bool magic = size >= 4 && std::memcmp(bytes.data(), "YISS", 4) == 0;
    if (!magic && stream.tell() != 0) __builtin_trap();
    for (std::size_t l = 0; l < table.languages().size(); ++l) {
        const map::SameNameTable::Entries& entries = table.entries(l);
        if (entries.empty()) continue;
        for (const map::SameNameEntry* e :
             {&entries.front(), &entries[entries.size() / 2], &entries.back()}) {
            const os::String owner = e->owners->empty() ? os::String() : e->owners->front();
            map::SameNameTable::findEntry(entries, e->key, owner);
            map::SameNameTable::findEntry(entries, e->key, os::String());
        }
    }
    return 0;
}
