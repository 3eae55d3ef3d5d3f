// The trips list ("Trips.bin") and the trip in progress ("TripData.bin") fed
// with arbitrary bytes: both readers take the same input, and whatever they
// accept is written again and must read back the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/streams/DataReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "tracks/trips/TripManager.h"
#include "tracks/trips/TripRecord.h"

namespace {

// Runs one input through the list reader and the active trip reader in turn, each check with its
// own streams and records. A refusal, be it a false result or an os::IOException, ends that check
// quietly. Once a reader has accepted the input, a second reading that fails or differs under
// sameTrip traps.
bool sameTrip(const tracks::TripRecord& a, const tracks::TripRecord& b) {
    if (a.points.size() != b.points.size() || a.distance != b.distance || a.averageSpeed != b.averageSpeed ||
        !(a.bounds == b.bounds) || a.visible != b.visible || !a.streamFileName.equals(b.streamFileName))
        return false;
    // The sizes were found equal above, so one index serves both vectors.
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        const tracks::TripPoint& p = a.points[i];
        const tracks::TripPoint& q = b.points[i];
        if (p.time != q.time || p.x != q.x || p.y != q.y || !p.name.equals(q.name)) return false;
    }
    return true;
}

void checkTripsList(const std::uint8_t* data, std::size_t size) {
    std::vector<tracks::TripRecord> trips;
    // Stays false when the reader throws, so trips read before the failure are never compared.
    bool whole = false;
    try {
        os::CMemoryInputStream in(data, static_cast<std::uint32_t>(size));
        whole = tracks::TripManager::readTrips(in, trips, false);
    } catch (const os::IOException&) {
    }
    if (!whole) return;
    os::CBufferOutputStream out(256);
    tracks::TripManager::writeTrips(out, trips);
    std::vector<tracks::TripRecord> again;
    // This reading stands outside the try: an exception on the store's own output escapes and
    // stops the fuzzer, as it should not be taken for a refusal.
    os::CMemoryInputStream in(out.bytes().data(), out.bytes().size());
    // The size test comes before the loop and keeps again[i] in range.
    if (!tracks::TripManager::readTrips(in, again, false) || again.size() != trips.size()) __builtin_trap();
    for (std::size_t i = 0; i < trips.size(); ++i)
        if (!sameTrip(trips[i], again[i])) __builtin_trap();
}

void checkActiveTrip(const std::uint8_t* data, std::size_t size) {
    tracks::TripRecord trip;
    try {
        os::CMemoryInputStream in(data, static_cast<std::uint32_t>(size));
        if (!tracks::TripManager::readActiveTrip(in, trip, false)) return;
    } catch (const os::IOException&) {
        return;
    }
    os::CBufferOutputStream out(256);
    tracks::TripManager::writeActiveTrip(out, trip);
    tracks::TripRecord again;
    // Also outside the try, so a throw here counts as a failure, unlike one from the first
    // reading.
    os::CMemoryInputStream in(out.bytes().data(), out.bytes().size());
    if (!tracks::TripManager::readActiveTrip(in, again, false) || !sameTrip(trip, again)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkTripsList(data, size);
    checkActiveTrip(data, size);
    return 0;
}
