// The item of every route: the points route building emits, the targets taken
// over from the route plan, and what guidance, announcements and warnings
// walk through.  A small value type, copied and stored by value in vectors;
// copies share the point's maneuver record.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace app {
struct RoutePlanPoint;
}  // namespace app

namespace guidance {

class Maneuver;

class RoutePoint {
public:
    // Bits of flags (the 12-bit field).
    // Emitted by route building; only such points are merged into maneuvers.
    static constexpr std::uint32_t kBuilt = 0x001;
    // A target of the plan (start, via point, destination).
    static constexpr std::uint32_t kPlanTarget = 0x002;
    // A full reversal turns to the right (the route's mode flag).
    static constexpr std::uint32_t kReverseRight = 0x004;
    static constexpr std::uint32_t kRoadKind67 = 0x008;
    // Maneuver merging looks 300 m ahead instead of 40 m.
    static constexpr std::uint32_t kFarLookAhead = 0x010;
    static constexpr std::uint32_t kFrontEndFlag = 0x020;
    static constexpr std::uint32_t kHasManeuver = 0x080;
    static constexpr std::uint32_t kTransition = 0x100;
    // A zone entry point: the route is marked from here.
    static constexpr std::uint32_t kMarked = 0x200;

    // Callers that test the packed bits word directly.
    static constexpr std::uint32_t kManeuverBit = 1u << 27;
    static constexpr std::uint32_t kMarkedBit = 1u << 29;

    // Element -1, straight on (the stored angle 180), everything else 0.
    RoutePoint() = default;
    RoutePoint(const RoutePoint& other);
    RoutePoint(RoutePoint&& other) noexcept;
    RoutePoint& operator=(const RoutePoint& other);
    RoutePoint& operator=(RoutePoint&& other) noexcept;
    virtual ~RoutePoint();

    // Overwrites every field; flags keep their low 12 bits, kind its low 3,
    // value24 its low 24.  A maneuver held is released.
    RoutePoint& set(const os::Point3& position, std::int32_t elementId, std::uint32_t flags,
                    const os::String& name, std::uint32_t kind, std::uint8_t attrByte, std::uint8_t tagByte,
                    std::int32_t turnAngle, std::int32_t value32, std::int32_t distance,
                    std::uint32_t value24);
    // As set, with the maneuver attached and flag kHasManeuver on: the
    // caller's reference passes to the point.  Given the record the point
    // already holds, that record stays (no reference is added or dropped);
    // given null, the point ends without one, as after set.
    RoutePoint& setWithManeuver(const os::Point3& position, std::int32_t elementId, std::uint32_t flags,
                                const os::String& name, std::uint32_t kind, std::uint8_t attrByte,
                                std::uint8_t tagByte, std::int32_t turnAngle, Maneuver* maneuver,
                                std::int32_t value32, std::int32_t distance, std::uint32_t value24);

    // --- The cost word: value24 in bits 0-23, attrByte above -----------------------------
    std::uint32_t value24() const { return costWord_ & 0xFFFFFFu; }
    std::uint8_t attrByte() const { return static_cast<std::uint8_t>(costWord_ >> 24); }
    std::uint32_t costWord() const { return costWord_; }
    void setValue24(std::uint32_t value) { costWord_ = (costWord_ & 0xFF000000u) | (value & 0xFFFFFFu); }
    void setAttrByte(std::uint8_t value) {
        costWord_ = (costWord_ & 0xFFFFFFu) | (static_cast<std::uint32_t>(value) << 24);
    }

    // --- The bits word: tagByte 0-7, kind 8-10, turn angle + 180 11-19, flags 20-31 ------
    std::uint8_t tagByte() const { return static_cast<std::uint8_t>(bits_); }
    std::uint32_t kind() const { return (bits_ >> 8) & 0x7u; }
    // Whole degrees, positive to the right, -180..180.
    std::int32_t turnAngle() const { return static_cast<std::int32_t>((bits_ >> 11) & 0x1FFu) - 180; }
    std::uint32_t flags() const { return bits_ >> 20; }
    bool hasFlags(std::uint32_t mask) const { return (flags() & mask) != 0; }
    std::uint32_t bits() const { return bits_; }
    void setTagByte(std::uint8_t value) { bits_ = (bits_ & ~0xFFu) | value; }
    void setKind(std::uint32_t value) { bits_ = (bits_ & ~0x700u) | ((value & 0x7u) << 8); }
    // Clamped to -180..180.
    void setTurnAngle(std::int32_t degrees);
    // Low 12 bits; kHasManeuver is the caller's to keep true.
    void setFlags(std::uint32_t value) { bits_ = (bits_ & 0xFFFFFu) | ((value & 0xFFFu) << 20); }

    Maneuver* maneuver() const { return maneuver_; }
    // The same point for joining maneuver shapes: same position (all three
    // words) and the same kPlanTarget flag.
    static bool sameForShapeJoin(const RoutePoint& a, const RoutePoint& b) {
        return a.position == b.position && (a.flags() & kPlanTarget) == (b.flags() & kPlanTarget);
    }
    // Flag kMarked, or a maneuver on a marked road.
    bool isMarked() const;

    // The plan point's own data; a plain route point has none.
    // Replaces out's contents with the shape points; answers their count.
    virtual std::uint32_t shapePoints(os::Vector<os::Point>& out) const;
    virtual std::uint8_t planType() const;
    virtual std::int16_t planTag() const;

    // The plan point at this point's position with its name, shape, type and
    // tag (the shape left empty when memory runs out).
    void toPlanPoint(app::RoutePlanPoint& out) const;

    // x, y in map units and a third word that travels with them.
    os::Point3 position;
    // -1 when the point is not tied to a road element.
    std::int32_t elementId = -1;
    os::String name;
    // Metres to the next point.
    std::int32_t value32 = 0;
    // Metres from here to the end of the route.
    std::int32_t distance = 0;

private:
    void releaseManeuver();

    std::uint32_t costWord_ = 0;
    std::uint32_t bits_ = 180u << 11;
    Maneuver* maneuver_ = nullptr;
};

// A plan target carried through a route: it keeps the plan point's shape,
// type and tag so that the target comes back from the route unchanged.
class PlanRoutePoint : public RoutePoint {
public:
    // At the plan point's three words, element -1, flags kPlanTarget, its
    // name; shape, type and tag kept.  A shape that cannot be copied is
    // left empty.
    explicit PlanRoutePoint(const app::RoutePlanPoint& plan);
    PlanRoutePoint(const PlanRoutePoint&) = default;
    PlanRoutePoint& operator=(const PlanRoutePoint&) = default;
    ~PlanRoutePoint() override;

    std::uint32_t shapePoints(os::Vector<os::Point>& out) const override;
    std::uint8_t planType() const override { return type_; }
    std::int16_t planTag() const override { return tag_; }

private:
    os::Vector<os::Point> shape_;
    std::uint8_t type_ = 0;
    std::int16_t tag_ = -1;
};

}  // namespace guidance
