// Everything in the warnings list: a counted object that knows its type,
// where it stands and how far ahead it is along the path, and follows the
// vehicle by itself on the path context's position events.  Speed-camera
// objects also know whether the driver is inside their alert zone and how
// fast he is against the limit; they tell their listeners when that flips.
// Application thread only.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"
#include "base/threads/EventDispatcher.h"

namespace warnings {

// Sixteen bytes, four little-endian words, compared bytewise.
struct WarningId {
    std::array<std::uint8_t, 16> bytes{};

    static WarningId fromWords(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3);
    std::uint32_t word(std::int32_t i) const;
    void clear() { bytes.fill(0); }

    friend bool operator==(const WarningId& a, const WarningId& b) { return a.bytes == b.bytes; }
    friend bool operator<(const WarningId& a, const WarningId& b) {
        return std::memcmp(a.bytes.data(), b.bytes.data(), 16) < 0;
    }
};

// Categories.
enum WarningCategory : std::int32_t {
    kSpeedCategory = 0,   // types 0 and 1
    kCameraCategory = 1,  // types 2 to 17
    kHazardCategory = 2,  // types 18 and above, zone ends
    kFuelCategory = 3,
    kFoodCategory = 5,
    kRoutePointCategory = 6,
    kRouteEntryCategory = 7,
};

// What the display reads of a speed-camera object.
struct SpeedcamAlertRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t secondX = 0;
    std::int32_t secondY = 0;
    std::int32_t type = 0;
    std::int32_t heading = 0;
    // km/h; 0 none.
    std::int32_t speedLimit = 0;
    // Forced to 1 for types 1, 31 and 32.
    std::int32_t directionMode = 0;
    // 0 to 3, kept up to date.
    std::int32_t overspeedLevel = 0;
    std::int32_t displayedSpeed = 0;
};

// A typed view on an object's data: the reader names the class it expects
// and gets null for any other.
class WarningDataView : public os::RefObject {
public:
    // Class numbers, one per payload kind, from one counter on first use.
    static std::uint32_t alertRecordClass();
    static std::uint32_t routePointClass();
    static std::uint32_t foundPlaceClass();

    WarningDataView(std::uint32_t classId, const void* data) : classId_(classId), data_(data) {}

    std::uint32_t classId() const { return classId_; }
    // The payload when the class matches, else null.
    const void* as(std::uint32_t classId) const { return classId == classId_ ? data_ : nullptr; }

private:
    std::uint32_t classId_;
    const void* data_;
};

// Dispatched on the object's own dispatcher when its active flag flips.
struct WarningObjectChangedEvent : os::TypedEvent<WarningObjectChangedEvent> {};

class WarningObject : public os::RefObject {
public:
    ~WarningObject() override = default;

    virtual WarningId id() const = 0;
    virtual std::int32_t category() const = 0;
    // 0 speed cameras, 1 and 2 places, 4 route points, 5 route entries.
    virtual std::int32_t sourceKind() const = 0;
    // The driver is inside the alert zone.
    virtual bool isActive() const = 0;
    virtual bool isShown() const = 0;
    virtual std::int32_t type() const = 0;
    // Metres from the vehicle.
    virtual float distanceToAlert() const = 0;
    // The engine drops the object once this is 0 or less.
    virtual float distanceToEnd() const = 0;
    // Negative once passed.
    virtual float distanceAhead() const = 0;
    // Metres off the path (places).
    virtual float sideDistance() const { return 0.0f; }
    virtual os::Point position() const = 0;
    virtual void setShown(bool shown) = 0;
    // The far end of a zone; null for point objects.
    virtual os::RefPtr<WarningObject> linkedObject() const { return nullptr; }
    virtual os::RefPtr<WarningDataView> dataView() const = 0;

    // The speed-camera record when the object has one, else null.
    const SpeedcamAlertRecord* alertRecord() const;

    os::EventDispatcher& events() { return events_; }

private:
    os::EventDispatcher events_;
};

using WarningList = std::vector<os::RefPtr<WarningObject>>;

// The first object of the list with that id, or null.
os::RefPtr<WarningObject> findWarningById(const WarningList& list, const WarningId& id);
// -1, 0 or 1: type, then distance ahead, then id; 0 only for equal ids.
std::int32_t compareWarningsByType(const WarningObject& a, const WarningObject& b);
// Distance ahead, then side distance, then by type: the engine's order.
std::int32_t compareWarningsByDistance(const WarningObject& a, const WarningObject& b);

}  // namespace warnings
