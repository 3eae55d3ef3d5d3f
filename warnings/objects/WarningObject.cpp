#include "warnings/objects/WarningObject.h"

#include <atomic>

namespace warnings {

namespace {

// Payload class numbers are handed out on first use, one counter for all.
std::uint32_t nextDataClass() {
    static std::atomic<std::uint32_t> counter{0};
    return ++counter;
}

template <class T>
std::int32_t order(T a, T b) {
    if (a < b) return -1;
    if (b < a) return 1;
    return 0;
}

}  // namespace

WarningId WarningId::fromWords(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3) {
    WarningId id;
    const std::uint32_t words[4] = {w0, w1, w2, w3};
    for (std::int32_t i = 0; i < 4; ++i)
        for (std::int32_t b = 0; b < 4; ++b)
            id.bytes[static_cast<std::size_t>(i * 4 + b)] = static_cast<std::uint8_t>(words[i] >> (8 * b));
    return id;
}

std::uint32_t WarningId::word(std::int32_t i) const {
    std::uint32_t w = 0;
    for (std::int32_t b = 3; b >= 0; --b) w = (w << 8) | bytes[static_cast<std::size_t>(i * 4 + b)];
    return w;
}

std::uint32_t WarningDataView::alertRecordClass() {
    static const std::uint32_t id = nextDataClass();
    return id;
}

std::uint32_t WarningDataView::routePointClass() {
    static const std::uint32_t id = nextDataClass();
    return id;
}

std::uint32_t WarningDataView::foundPlaceClass() {
    static const std::uint32_t id = nextDataClass();
    return id;
}

const SpeedcamAlertRecord* WarningObject::alertRecord() const {
    const os::RefPtr<WarningDataView> view = dataView();
    if (!view) return nullptr;
    // The view points into this object, which outlives the view.
    return static_cast<const SpeedcamAlertRecord*>(view->as(WarningDataView::alertRecordClass()));
}

os::RefPtr<WarningObject> findWarningById(const WarningList& list, const WarningId& id) {
    for (const os::RefPtr<WarningObject>& object : list)
        if (object && object->id() == id) return object;
    return nullptr;
}

std::int32_t compareWarningsByType(const WarningObject& a, const WarningObject& b) {
    if (const std::int32_t c = order(a.type(), b.type())) return c;
    if (const std::int32_t c = order(a.distanceAhead(), b.distanceAhead())) return c;
    return order(a.id(), b.id());
}

std::int32_t compareWarningsByDistance(const WarningObject& a, const WarningObject& b) {
    if (const std::int32_t c = order(a.distanceAhead(), b.distanceAhead())) return c;
    if (const std::int32_t c = order(a.sideDistance(), b.sideDistance())) return c;
    return compareWarningsByType(a, b);
}

}  // namespace warnings
