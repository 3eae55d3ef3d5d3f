// The zone file comes from outside the program: any file must give a zone,
// none or os::IOException, never a crash, an endless read or an unbounded
// allocation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "device/time/TimeZoneDatabase.h"

namespace {

class NoTarget final : public device::TimeZoneTarget {
public:
    void setTimeZone(const os::String&, const os::String&, std::int16_t, std::int16_t,
                     const device::PackedDate&, const device::PackedDate&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 20) return 0;
    static NoTarget target;
    const std::vector<std::uint8_t> copy(data, data + size);
    device::TimeZoneDatabase db(new os::CMemoryInputStream(copy.data(),
                                                           static_cast<std::uint32_t>(copy.size())),
                                target,
                                [] { return os::DateTime::fromFields(2025, 6, 1, 0, 0, 0, 0, true); });
    try {
        if (!db.checkHeader()) return 0;
    } catch (const os::IOException&) {
        return 0;
    }
    // Places inside and between the seeds' zones, now and long ago, twice
    // each, so that the kept zone is asked as well.
    const float places[][2] = {
        {2.75f, 5.5f}, {2.75f, 16.5f}, {2.75f, 10.99f}, {-80.0f, 170.0f}, {2.75f, 5.5f}};
    const os::DateTime times[] = {os::DateTime::fromFields(2025, 6, 1, 0, 0, 0, 0, true),
                                  os::DateTime::fromFields(2010, 6, 1, 0, 0, 0, 0, true)};
    for (const os::DateTime& when : times) {
        for (const auto& place : places) {
            try {
                db.lookup(place[0], place[1], when);
            } catch (const os::IOException&) {
            }
        }
    }
    return 0;
}
