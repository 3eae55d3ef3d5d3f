// The cursor card: what the map shows about the point the user tapped.  It
// keeps the cursor point, the radius that names it and the list of up to
// ten object cards around it (first the object the user picked, or the
// nearest one), built only when someone asks for it; the nearest waypoint
// and a user road event at the point; and it turns the point into the route
// point of "Go!".
//
// The map window holds one, and so does the map control of the point
// dialogs.  The card list is guarded by the lock of the card's memory-
// pressure registration: the allocator may ask it to give back its spare
// room from any thread.  Everything else is the application thread's.
#pragma once

#include <cstdint>
#include <vector>

#include "app/route/RouteRecords.h"
#include "base/geometry/Geometry.h"
#include "base/memory/MemoryPressure.h"
#include "base/text/String.h"

namespace graphics {
class Canvas;
class Painter;
}  // namespace graphics

namespace render {
class MapViewport;
}  // namespace render

namespace map {
struct ObjectInfo;
}  // namespace map

namespace screens {

class CardWaypoint;
class ObjectCard;

// The text of a card as the card labels and balloons show it.
class CardTextSource {
public:
    virtual ~CardTextSource() = default;
    // The first card's title with its type; empty when there is none.
    virtual void text(os::String& out) = 0;
    // There is no first card.
    virtual bool isEmpty() = 0;
};

class CursorCard : public CardTextSource {
public:
    // The first query's radius and the wider one that follows when it finds
    // fewer than kEnoughNamed distinct named objects, metres.
    static constexpr float kNearRadius = 100.0f;
    static constexpr float kFarRadius = 500.0f;
    static constexpr std::uint32_t kEnoughNamed = 10;
    // The most cards the list keeps.
    static constexpr std::size_t kMaxCards = 10;
    // The texts read of each object found around the point.
    static constexpr std::uint32_t kFieldFlags = 1983;
    // The list is sorted (after its first card) only when it holds more.
    static constexpr std::size_t kSortAbove = 3;
    // The radius describePoint names a point with, metres.
    static constexpr float kDescribeRadius = 5.0f;
    // The radius within which an online card and an object are the same.
    static constexpr float kOnlineMatchRadius = 50.0f;

    CursorCard();
    ~CursorCard() override;
    CursorCard(const CursorCard&) = delete;
    CursorCard& operator=(const CursorCard&) = delete;

    // --- CardTextSource --------------------------------------------------------------------
    void text(os::String& out) override;
    bool isEmpty() override;

    // --- State --------------------------------------------------------------------------------
    os::Point point() const { return point_.position(); }
    // The radius that names the point (the owner's tap radius), metres.
    float radius() const { return radius_; }
    // The owner shows no card; true after construction.
    bool hidden() const { return hidden_ != 0; }
    // The card shows an object the user picked (not just the point).
    bool hasObject() const { return hasObject_ != 0; }
    bool snapped() const { return snapped_ != 0; }
    bool built() const { return built_ != 0; }
    std::int32_t level() const { return level_; }
    std::int64_t tapRadiusSquared() const { return tapRadiusSquared_; }

    // Moves the cursor to the point in the view; a picked card (copied)
    // becomes the chosen first card and is shown at once, without a query.
    // Setting the same point, level and tap radius again changes nothing.
    void set(const os::Point& point, const render::MapViewport& view, const ObjectCard* card);
    // Hiding also forgets the cards and the road event.
    void setHidden(bool hidden);
    void setRadius(float radius) { radius_ = radius; }
    // Whether the user picked an object for the card (the on-map controls
    // show it).
    void setObject(bool picked) { hasObject_ = picked ? 1 : 0; }
    // Forgets the cards, the nearest waypoint and the road event lookup.
    void clear();

    // --- The card list ------------------------------------------------------------------------
    // The first card, building the list when needed (a picked card is
    // handed out without building it); null when the list is empty.  The
    // pointer lives until the list changes or gives back its spare room,
    // which a memory release may do on any thread: hold listLock() while
    // using it there.
    const ObjectCard* firstCard();
    // A copy of the list, built when needed, for the screens that show it.
    const std::vector<ObjectCard>& cards();
    // The picked waypoint, else the nearest one within the tap radius while
    // ShowWaypoints is on; null without one.
    const CardWaypoint* nearestWaypoint();

    // --- Road events ---------------------------------------------------------------------------
    // Looks for a user road event at the point while EnableEvents is on.
    void lookUpRoadEvent();
    bool roadEventLookedUp() const { return roadEventLookedUp_ != 0; }
    bool roadEventFound() const { return roadEventFound_ != 0; }
    const os::String& roadEventText() const { return roadEventText_; }

    // --- "Go!" --------------------------------------------------------------------------------------
    // The route point's name, scale byte and type code: the picked card's
    // address or name, else what the map says near the point, else the
    // point's coordinates.
    void routePointName(os::String& name, std::uint8_t& scaleByte, std::int32_t& typeCode);
    // Moves the point onto the nearest road where the view's level allows.
    void snapToRoad(const render::MapViewport& view);
    // The point as a route target: named, on a road, with the first card's
    // shape.
    const app::RoutePlanPoint& routePoint(const render::MapViewport& view);
    // What the card says of a map point: the best name within 5 m, else
    // its coordinates (nothing where the map hides them).
    void describePoint(os::String& out, const os::Point& point, const render::MapViewport& view);

    // --- Drawing ---------------------------------------------------------------------------------
    // "mb_context.png" centred on the point moved by (dx, dy); nothing while
    // the point lies outside the view.
    void drawMarker(graphics::Canvas& canvas, const render::MapViewport& view, std::int32_t dx,
                    std::int32_t dy) const;
    void drawMarkerOnPainter(graphics::Painter& painter, const render::MapViewport& view, std::int32_t dx,
                             std::int32_t dy) const;

    // --- Memory --------------------------------------------------------------------------------
    // Gives back the list's spare room when it is at least bytes, or always
    // for os::MemoryPressure::Everything (-1); the bytes given back, else 0.
    // Any thread.
    std::uint32_t releaseMemory(std::uint32_t bytes);
    // The lock that guards the card list.
    os::Mutex& listLock();

    // What the last neighbourhood query cost, for the diagnostic gauges:
    // its milliseconds and the allocator's bytes in use after it.
    static std::uint32_t lastQueryMs();
    static std::size_t lastQueryUsedBytes();

private:
    struct Query;

    void buildCards();
    // The objects around the point; radiusUsed 100 or 500.  False when the
    // map gave no result set.
    bool queryObjects(Query& query, float& radiusUsed);
    void takeObject(Query& query, std::uint32_t index, const map::ObjectInfo& object, bool hadCards);
    void addOnlinePois(float radius);
    void assignAddresses();
    std::size_t nearestFirst();
    void sortCards();
    void removeUnnamed();
    void appendBarePoint();
    std::int64_t distanceTo(const os::Point& position) const;

    app::RoutePlanPoint point_;
    float radius_ = 0;
    std::int64_t tapRadiusSquared_ = 0;
    std::int32_t level_ = 0;
    std::uint8_t hidden_ = 1;
    std::uint8_t snapped_ = 0;
    std::uint8_t built_ = 0;
    std::uint8_t waypointLookedUp_ = 0;
    std::uint8_t hasObject_ = 0;
    const CardWaypoint* nearestWaypoint_ = nullptr;
    std::vector<ObjectCard> cards_;
    std::vector<ObjectCard> cardsCopy_;
    os::MemoryPressure::Handle cache_ = nullptr;
    std::uint8_t roadEventLookedUp_ = 0;
    std::uint8_t roadEventFound_ = 0;
    os::String roadEventText_;
    os::Point roadEventPoint_{0, 0};
};

}  // namespace screens
