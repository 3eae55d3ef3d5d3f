/*
 * Keeps a route point's plain fields, its two packed words and its counted reference to a maneuver
 * consistent through copying, moving and overwriting. Copies add a reference, moves take over the
 * source's, and the destructor and both assignments give theirs up through one release helper. A
 * full overwrite rebuilds the packed words field by field, and the variant with a maneuver runs
 * the plain overwrite first and then attaches the record. Conversion to a plan point goes through
 * virtual calls, which the plan target overrides to return its stored shape, type and tag.
 */
#include "guidance/route/RoutePoint.h"

#include <utility>

#include "app/route/RouteRecords.h"
#include "guidance/route/Maneuver.h"

namespace guidance {

RoutePoint::RoutePoint(const RoutePoint& other)
    : position(other.position),
      elementId(other.elementId),
      name(other.name),
      value32(other.value32),
      distance(other.distance),
      costWord_(other.costWord_),
      bits_(other.bits_),
      maneuver_(other.maneuver_) {
    if (maneuver_) maneuver_->addReference();
}

RoutePoint::RoutePoint(RoutePoint&& other) noexcept
    : position(other.position),
      elementId(other.elementId),
      name(std::move(other.name)),
      value32(other.value32),
      distance(other.distance),
      costWord_(other.costWord_),
      bits_(other.bits_),
      maneuver_(other.maneuver_) {
    // The reference has changed hands without touching the count, so the source must forget the
    // record or its destructor would release it a second time.
    other.maneuver_ = nullptr;
}

RoutePoint& RoutePoint::operator=(const RoutePoint& other) {
    if (this == &other) return *this;
    // The new reference first: the other may hold the only other reference
    // to the record this point releases.
    if (other.maneuver_) other.maneuver_->addReference();
    releaseManeuver();
    maneuver_ = other.maneuver_;
    position = other.position;
    elementId = other.elementId;
    name = other.name;
    value32 = other.value32;
    distance = other.distance;
    costWord_ = other.costWord_;
    bits_ = other.bits_;
    return *this;
}

RoutePoint& RoutePoint::operator=(RoutePoint&& other) noexcept {
    if (this == &other) return *this;
    // Releasing first is enough here: if both points share one record, the source's own reference
    // keeps it alive until the pointer is taken.
    releaseManeuver();
    maneuver_ = other.maneuver_;
    other.maneuver_ = nullptr;
    position = other.position;
    elementId = other.elementId;
    name = std::move(other.name);
    value32 = other.value32;
    distance = other.distance;
    costWord_ = other.costWord_;
    bits_ = other.bits_;
    return *this;
}

RoutePoint::~RoutePoint() { releaseManeuver(); }

void RoutePoint::releaseManeuver() {
    if (!maneuver_) return;
    Maneuver* held = maneuver_;
    // Cleared before the release, so the point no longer refers to a record that release may
    // destroy.
    maneuver_ = nullptr;
    held->release();
}

RoutePoint& RoutePoint::set(const os::Point3& newPosition, std::int32_t newElementId, std::uint32_t newFlags,
                            const os::String& newName, std::uint32_t newKind, std::uint8_t attrByte,
                            std::uint8_t tagByte, std::int32_t turnAngle, std::int32_t newValue32,
                            std::int32_t newDistance, std::uint32_t value24) {
    position = newPosition;
    elementId = newElementId;
    // This clears the low 20 bits as well, so it has to come before the kind, tag and angle
    // setters. Flags 0x1FFF become 0xFFF00000.
    bits_ = (newFlags & 0xFFFu) << 20;
    // The name may be this point's own.
    if (&newName != &name) name = newName;
    setKind(newKind);
    // The mask stops a wide value24 from spilling into the attribute byte: 0xAB with 0x1234567
    // gives 0xAB234567.
    costWord_ = (static_cast<std::uint32_t>(attrByte) << 24) | (value24 & 0xFFFFFFu);
    setTagByte(tagByte);
    setTurnAngle(turnAngle);
    value32 = newValue32;
    distance = newDistance;
    // Released last, after the arguments passed by reference have been read.
    releaseManeuver();
    return *this;
}

RoutePoint& RoutePoint::setWithManeuver(const os::Point3& newPosition, std::int32_t newElementId,
                                        std::uint32_t newFlags, const os::String& newName,
                                        std::uint32_t newKind, std::uint8_t attrByte, std::uint8_t tagByte,
                                        std::int32_t turnAngle, Maneuver* maneuver, std::int32_t newValue32,
                                        std::int32_t newDistance, std::uint32_t value24) {
    Maneuver* held = maneuver_;
    // set releases the record held; keep it when it is the one given.
    if (held == maneuver && held) maneuver_ = nullptr;
    set(newPosition, newElementId, newFlags, newName, newKind, attrByte, tagByte, turnAngle, newValue32,
        newDistance, value24);
    // By now set has released any different record, and the parked pointer is simply put back, so
    // the count needs no change.
    maneuver_ = maneuver;
    // A point only claims a maneuver it has.
    if (maneuver_) setFlags(flags() | kHasManeuver);
    return *this;
}

void RoutePoint::setTurnAngle(std::int32_t degrees) {
    if (degrees < -180) degrees = -180;
    if (degrees > 180) degrees = 180;
    // After clamping the sum lies in 0..360, which fits the nine bits; 37 is stored as 217.
    const auto stored = static_cast<std::uint32_t>(degrees + 180);
    bits_ = (bits_ & ~(0x1FFu << 11)) | (stored << 11);
}

bool RoutePoint::isMarked() const {
    if (flags() & kMarked) return true;
    return maneuver_ && maneuver_->vignette() != Maneuver::kNoVignette;
}

std::uint32_t RoutePoint::shapePoints(os::Vector<os::Point>& out) const {
    out.resize(0);
    return 0;
}

std::uint8_t RoutePoint::planType() const { return 0; }

std::int16_t RoutePoint::planTag() const { return -1; }

void RoutePoint::toPlanPoint(app::RoutePlanPoint& out) const {
    // Replaces the whole output, so it must precede the lines that fill in shape, name, type and
    // tag.
    out = app::RoutePlanPoint::fromWords(position);
    shapePoints(out.candidates);
    out.name = name;
    out.type = planType();
    out.tag = planTag();
}

PlanRoutePoint::PlanRoutePoint(const app::RoutePlanPoint& plan) : type_(plan.type), tag_(plan.tag) {
    position = plan.words();
    elementId = -1;
    setFlags(kPlanTarget);
    name = plan.name;
    shape_.assign(plan.candidates);
}

PlanRoutePoint::~PlanRoutePoint() = default;

std::uint32_t PlanRoutePoint::shapePoints(os::Vector<os::Point>& out) const {
    // On failure the output is emptied, so the returned count still matches the vector.
    if (!out.assign(shape_)) {
        out.resize(0);
        return 0;
    }
    return out.size();
}

}  // namespace guidance
