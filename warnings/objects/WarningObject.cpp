/*
 * Packs and unpacks warning ids, numbers the payload classes of data views, and finds and orders
 * the objects of a warnings list. The two comparisons build on each other: the distance order
 * hands its ties to the type order, which ends with the id.
 */
#include "warnings/objects/WarningObject.h"

#include <atomic>

namespace warnings {

WarningId WarningId::fromWords(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3) {
    WarningId id;
    const std::uint32_t words[4] = {w0, w1, w2, w3};
    for (std::int32_t i = 0; i < 4; ++i)
        for (std::int32_t b = 0; b < 4; ++b)
            id.bytes[static_cast<std::size_t>(4 * i + b)] = static_cast<std::uint8_t>(words[i] >> (8 * b));
    return id;
}

// Inverse of fromWords: starts at the highest byte, so 01 02 03 04 becomes 0x04030201. i must be 0
// to 3; it is not checked.
std::uint32_t WarningId::word(std::int32_t i) const {
    std::uint32_t value = 0;
    for (std::int32_t b = 3; b >= 0; --b) value = value << 8 | bytes[static_cast<std::size_t>(4 * i + b)];
    return value;
}

namespace {

// Numbers start at 1 and follow the order of first use, so they can differ between runs and must
// not be stored.
std::uint32_t nextDataViewClass() {
    static std::atomic<std::uint32_t> counter{0};
    return ++counter;
}

}  // namespace

std::uint32_t WarningDataView::alertRecordClass() {
    static const std::uint32_t id = nextDataViewClass();
    return id;
}

std::uint32_t WarningDataView::routePointClass() {
    static const std::uint32_t id = nextDataViewClass();
    return id;
}

std::uint32_t WarningDataView::foundPlaceClass() {
    static const std::uint32_t id = nextDataViewClass();
    return id;
}

// The view is released on return, so the record must be kept alive by the object; use the pointer
// no longer than that.
const SpeedcamAlertRecord* WarningObject::alertRecord() const {
    const os::RefPtr<WarningDataView> view = dataView();
    if (!view) return nullptr;
    return static_cast<const SpeedcamAlertRecord*>(view->as(WarningDataView::alertRecordClass()));
}

os::RefPtr<WarningObject> findWarningById(const WarningList& list, const WarningId& id) {
    for (const os::RefPtr<WarningObject>& object : list)
        if (object && object->id() == id) return object;
    return nullptr;
}

std::int32_t compareWarningsByType(const WarningObject& a, const WarningObject& b) {
    if (a.type() != b.type()) return a.type() < b.type() ? -1 : 1;
    // Testing both directions with < lets equal distances fall through to the id.
    if (a.distanceAhead() < b.distanceAhead()) return -1;
    if (b.distanceAhead() < a.distanceAhead()) return 1;
    const WarningId ia = a.id();
    const WarningId ib = b.id();
    if (ia < ib) return -1;
    if (ib < ia) return 1;
    return 0;
}

std::int32_t compareWarningsByDistance(const WarningObject& a, const WarningObject& b) {
    if (a.distanceAhead() < b.distanceAhead()) return -1;
    if (b.distanceAhead() < a.distanceAhead()) return 1;
    if (a.sideDistance() < b.sideDistance()) return -1;
    if (b.sideDistance() < a.sideDistance()) return 1;
    return compareWarningsByType(a, b);
}

}  // namespace warnings
