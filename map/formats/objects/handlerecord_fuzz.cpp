// Handle records come back from the settings file, which the user may edit:
// whatever the bytes, reading one must give an object or null, never read
// outside the bytes or nest without end; and what is read must write a
// record that reads back.  No map is current, so the check value is bound
// to stamp 0, as the seeds are.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/MapObjectHandleRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x100000) return 0;
    // A copy of exactly the input's size: a read past it is a report.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto n = static_cast<std::uint32_t>(size);
    map::MapObjectRegistry& registry = map::MapObjectRegistry::instance();
    registry.clear();

    map::MapObject* object = map::MapObjectHandleRecord::read(bytes.data(), n, nullptr);
    if (object != nullptr) {
        const os::ByteBuffer again = map::MapObjectHandleRecord::write(object, true);
        if (again.size() <= map::MapObjectHandleRecord::kMaxLength &&
            map::MapObjectHandleRecord::read(again.data(), again.size(), nullptr) == nullptr) {
            __builtin_trap();
        }
    }
    map::MapObjectHandleRecord::parse(bytes.data(), n, nullptr, true);
    map::MapObject* town =
        registry.obtain(nullptr, 1, 1, 0, nullptr, nullptr, 1033, 0x0400, 0, map::MapObject::kCity, false);
    map::MapObjectHandleRecord::parse(bytes.data(), n, town, false);
    registry.clear();
    return 0;
}
