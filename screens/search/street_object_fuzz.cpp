// The chosen building or crossing of the address search comes back from the
// settings file, which the user may edit: whatever the bytes, the reader
// answers a record or nothing, never reads past them, and what it answers
// writes back to bytes that read as the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "screens/search/StreetObjectRecord.h"

namespace {

void fuzzCheck(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using screens::StreetObjectRecord;
    const std::optional<StreetObjectRecord> record = StreetObjectRecord::read(data, size);
    if (!record) return 0;
    fuzzCheck(size == StreetObjectRecord::kShortSize || size == StreetObjectRecord::kLongSize);
    fuzzCheck(record->version == StreetObjectRecord::kVersion ||
              record->version == StreetObjectRecord::kFirstVersion);
    fuzzCheck(!record->houseNumber || record->isNumberedHouse());
    const os::ByteBuffer again = record->write();
    fuzzCheck(again.size() ==
              (record->objectIndex == 0 ? StreetObjectRecord::kLongSize : StreetObjectRecord::kShortSize));
    const std::optional<StreetObjectRecord> back = StreetObjectRecord::read(again);
    fuzzCheck(back.has_value());
    fuzzCheck(back->mapNumber == record->mapNumber && back->objectIndex == record->objectIndex &&
              back->kind == record->kind && back->typeCode == record->typeCode && back->x == record->x &&
              back->y == record->y);
    fuzzCheck(back->houseNumber == record->houseNumber || (!record->houseNumber && *back->houseNumber == 0));
    return 0;
}
