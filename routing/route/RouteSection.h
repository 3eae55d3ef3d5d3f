// What an engine route reads of the road graph section its path lies on:
// element records, shapes, labels, shortcut halves, attribute lists and the
// routing profile's speeds.  MapRouteSection answers over a map's graph
// section that the route holds for itself; tests and the stream fuzzer
// answer from tables of their own.
//
// A section belongs to one route and its clones, which use it on one thread
// at a time; its count is not locked.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "routing/graph/ElementAttributes.h"

namespace routing {

class SharedGraphSection;

// An element of a path: travelled the stored way when forward is 1.
struct RouteElementRef {
    std::uint8_t forward = 1;
    std::int32_t id = -1;

    // id × 2, plus 1 against the stored direction: the key the search and
    // the jam source use.
    std::uint32_t directed() const { return static_cast<std::uint32_t>(id) * 2u + (forward != 0 ? 0u : 1u); }
    bool operator==(const RouteElementRef&) const = default;
};

struct RouteElementRecord {
    static constexpr std::uint32_t kLengthMask = 0x3FFFFFFu;
    static constexpr std::uint32_t kShortcut = 1u << 28;
    static constexpr std::uint32_t kTimedAttributes = 1u << 31;
    static constexpr std::uint32_t kToll = 1u << 7;

    std::int32_t id = -1;
    std::uint32_t startNode = 0;
    std::uint32_t endNode = 0;
    // 1/16 s, as the search weighs the element.
    std::uint32_t cost = 0;
    // Bits 0-25 metres, 28 a shortcut, 31 timed attributes.
    std::uint32_t lengthWord = 0;
    // Bits 0-2 speed class, 7 toll, 16-22 road kind, 28-29 speed group.
    std::uint32_t classWord = 0;
    // Bits 8-23 the attribute list index.
    std::uint32_t attributeWord = 0;
    // Bits 26-30 the detail level.
    std::uint32_t levelWord = 0;
    // A shortcut's features: bits 10-25, one per 4-bit feature code.
    std::uint32_t featureSummary = 0;

    std::uint32_t length() const { return lengthWord & kLengthMask; }
    bool isShortcut() const { return (lengthWord & kShortcut) != 0; }
    bool hasTimedAttributes() const { return (lengthWord & kTimedAttributes) != 0; }
    std::uint32_t speedClass() const { return classWord & 7u; }
    std::uint32_t speedGroup() const { return (classWord >> 28) & 3u; }
    bool isToll() const { return (classWord & kToll) != 0; }
    std::uint32_t roadKind() const { return (classWord >> 16) & 0x7Fu; }
    std::uint32_t attributeList() const { return (attributeWord >> 8) & 0xFFFFu; }
    std::uint32_t level() const { return (levelWord >> 26) & 31u; }
};

struct RouteAttribute {
    std::uint32_t kind = 0;
    std::uint32_t value = 0;
    std::uint32_t profileMask = 0;
    std::uint32_t condition = 0;
};

struct RouteLabel {
    std::uint8_t kind = 0;
    os::String name;
    os::String second;
};

class RouteSection : public os::RefObject {
public:
    ~RouteSection() override;

    // Element ids run from 0 to this count - 1.
    virtual std::uint32_t elementCount() = 0;
    // False, out unchanged, for an id outside the section.
    virtual bool readElement(std::int32_t id, RouteElementRecord& out) = 0;
    // The points in stored direction, the first at the element's start.
    virtual void readShape(const RouteElementRecord& element, std::vector<os::Point3>& out) = 0;
    virtual void readLabel(const RouteElementRecord& element, RouteLabel& out) = 0;
    // The two elements a shortcut stands for, in travel order for the
    // direction given; false when it stands for none.
    virtual bool splitShortcut(const RouteElementRef& shortcut, RouteElementRef& first,
                               RouteElementRef& second) = 0;
    virtual os::Rect bounds() = 0;
    // Bits 0-7: the routing profiles the section was set up for.
    virtual std::uint8_t profileMask() = 0;
    // Replaces out with the attributes of the list for the profile.
    virtual void attributes(std::uint32_t profile, std::uint32_t list, std::vector<RouteAttribute>& out) = 0;
    // Whether an attribute's condition holds at the current local time.
    virtual bool conditionHolds(std::uint32_t condition) = 0;
    // The attributes of passing from one element into the next; false when
    // there are none.
    virtual bool transitionAttributes(const RouteElementRef& from, const RouteElementRef& to,
                                      ElementAttributeList& out) = 0;
    // The routing profile's speed table (km/h), 32 entries by speed class +
    // 8 × speed group.
    virtual std::int32_t speed(std::uint32_t index) = 0;
    // The profile's cost (1/16 s) of a plain element of that length.
    virtual std::uint32_t plainCost(std::uint32_t length) = 0;

    // The bits of a shortcut's feature summary whose 4-bit feature code has
    // bit kind set (kind 0 to 3); 0 for other kinds.
    static std::uint32_t featureBits(std::uint32_t kind);
};

// Over a map's graph section, of which it holds one reference.  keepAlive
// holds whatever the section reads from (the map file's streams and
// context) as long as the route lives.
class MapRouteSection final : public RouteSection {
public:
    MapRouteSection(SharedGraphSection* section, std::uint8_t profileMask,
                    std::shared_ptr<void> keepAlive = nullptr);
    ~MapRouteSection() override;

    SharedGraphSection& graphSection() const { return *section_; }

    std::uint32_t elementCount() override;
    bool readElement(std::int32_t id, RouteElementRecord& out) override;
    void readShape(const RouteElementRecord& element, std::vector<os::Point3>& out) override;
    void readLabel(const RouteElementRecord& element, RouteLabel& out) override;
    bool splitShortcut(const RouteElementRef& shortcut, RouteElementRef& first,
                       RouteElementRef& second) override;
    os::Rect bounds() override;
    std::uint8_t profileMask() override { return profileMask_; }
    void attributes(std::uint32_t profile, std::uint32_t list, std::vector<RouteAttribute>& out) override;
    bool conditionHolds(std::uint32_t condition) override;
    bool transitionAttributes(const RouteElementRef& from, const RouteElementRef& to,
                              ElementAttributeList& out) override;
    std::int32_t speed(std::uint32_t index) override;
    std::uint32_t plainCost(std::uint32_t length) override;

private:
    SharedGraphSection* section_;
    std::uint8_t profileMask_;
    std::shared_ptr<void> keepAlive_;
};

}  // namespace routing
