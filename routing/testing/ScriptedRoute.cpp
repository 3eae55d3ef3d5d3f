/*
 * Plays a route and its jam sources from values a test sets, and records how they were called. The
 * iterators walk the points or elements lists from a cursor that both lists share and that advance
 * moves; the other queries return preset fields and mostly note their calls or the jam source they
 * were given. The jam sources report no information, but count how many of them are alive.
 */
#include "routing/testing/ScriptedRoute.h"

#include <algorithm>
#include <new>

#include "base/streams/Stream.h"
#include "base/text/String.h"
#include "render/view/PolylineStore.h"

namespace routing::testing {

ScriptedRoute::~ScriptedRoute() = default;

guidance::RoutePoint ScriptedRoute::point(std::int32_t id, std::int32_t distance, std::int32_t x) {
    guidance::RoutePoint p;
    p.set(os::Point3{x, 0, 0}, id, guidance::RoutePoint::kBuilt, os::String(), 0, 0, 0, 0, 0, distance, 0);
    return p;
}

guidance::RoutePoint ScriptedRoute::item(std::int32_t id, std::int32_t a, std::int32_t b) {
    guidance::RoutePoint p;
    p.set(os::Point3{a, b, 0}, id, 0, os::String(), 0, 0, 0, 0, 0, 0, 0);
    return p;
}

namespace {

// Clamps the start into the list, where an index equal to the size is the end. The sum arrives in
// 64 bits so that a negative offset does not wrap: with 5 points and cursor 1, offset -3 gives
// index 0 and offset 9 gives index 5. When allocation fails the holder gets a null pointer.
guidance::RouteIteratorHolder scriptedPoints(os::Vector<guidance::RoutePoint>& points, std::int64_t at) {
    const auto index = static_cast<std::uint32_t>(std::clamp<std::int64_t>(at, 0, points.size()));
    return guidance::RouteIteratorHolder(new (std::nothrow)
                                             guidance::RoutePointVectorIterator(points, index));
}

}  // namespace

guidance::RouteIteratorHolder ScriptedRoute::createManeuverIterator(const render::MapViewport&) {
    return scriptedPoints(points, 0);
}

guidance::RouteIteratorHolder ScriptedRoute::createTurnIterator(std::int32_t offset) {
    return scriptedPoints(points, std::int64_t{cursor} + offset);
}

guidance::RouteIteratorHolder ScriptedRoute::createPointIterator(std::int32_t offset) {
    return scriptedPoints(points, std::int64_t{cursor} + offset);
}

guidance::RouteIteratorHolder ScriptedRoute::createShapeIterator(std::int32_t offset) {
    return scriptedPoints(points, std::int64_t{cursor} + offset);
}

guidance::RouteIteratorHolder ScriptedRoute::createMarkIterator(std::int32_t offset) {
    return scriptedPoints(points, std::int64_t{cursor} + offset);
}

guidance::RouteIteratorHolder ScriptedRoute::createElementIterator(std::int32_t skip) {
    return scriptedPoints(elements, std::int64_t{cursor} + skip);
}

// Lists the elements backwards, either all of them or those before the cursor: with cursor 2 that
// is element 1, then element 0. The list is a member refilled by each call, so a new call replaces
// what an earlier iterator was made over.
guidance::RouteIteratorHolder ScriptedRoute::createContinuationIterator(bool fromCurrent) {
    reversed_.resize(0);
    const std::uint32_t n = elements.size();
    const std::uint32_t last = fromCurrent ? std::min(cursor, n) : n;
    for (std::uint32_t i = last; i > 0; --i) reversed_.pushBack(elements[i - 1]);
    return scriptedPoints(reversed_, 0);
}

std::int32_t ScriptedRoute::length() {
    ++calls.length;
    return metres;
}

std::int32_t ScriptedRoute::pathCost() {
    ++calls.pathCost;
    return cost;
}

guidance::TravelTime ScriptedRoute::travelTime(app::JamSource* jams, float) {
    ++calls.travelTime;
    calls.travelJams = jams;
    return time;
}

std::int32_t ScriptedRoute::jamTime(app::JamSource* jams) {
    calls.jamTimeJams = jams;
    return jamCost;
}

bool ScriptedRoute::coversElement(std::int32_t elementKey) {
    ++calls.coversElement;
    calls.lastCovered = elementKey;
    return covered.count(elementKey) != 0;
}

std::uint32_t ScriptedRoute::features(std::uint32_t mask) const {
    ++featureCalls_;
    featureMask_ = mask;
    return featureBits & mask;
}

std::int32_t ScriptedRoute::remainingPart(const render::MapViewport&, os::Point& outFrom, os::Point& outTo,
                                          os::Vector<render::PolylineHandle>& outPieces,
                                          std::int32_t& outStatus, app::JamSource* jams) {
    calls.drawingJams = jams;
    outFrom = from;
    outTo = to;
    outStatus = status;
    outPieces.resize(0);
    // Records count up from from.x, so a test can tell which route drew a piece: from.x 100 with 3
    // pieces gives 100, 101 and 102.
    for (std::uint32_t i = 0; i < pieces; ++i) {
        render::PolylineHandle piece;
        piece.record = static_cast<std::int32_t>(i) + from.x;
        outPieces.pushBack(piece);
    }
    return static_cast<std::int32_t>(pieces);
}

std::int32_t ScriptedRoute::passedPart(const render::MapViewport& view, os::Point& outFrom, os::Point& outTo,
                                       os::Vector<render::PolylineHandle>& outPieces) {
    std::int32_t unused = 0;
    // remainingPart notes its jam source, and the null passed below would overwrite the one from
    // the last real drawing, so that one is kept and put back.
    app::JamSource* drawing = calls.drawingJams;
    const std::int32_t n = remainingPart(view, outFrom, outTo, outPieces, unused, nullptr);
    calls.drawingJams = drawing;
    return n;
}

std::int32_t ScriptedRoute::jamRuns(std::int32_t, os::Vector<guidance::JamRun>& runs, app::JamSource* jams) {
    calls.jamRunJams = jams;
    guidance::JamRun run;
    run.status = runStatus;
    run.length = static_cast<std::uint32_t>(metres);
    // The run is appended to whatever the caller's list already holds.
    runs.pushBack(run);
    return metres;
}

bool ScriptedRoute::advance(std::uint32_t n, std::uint32_t& passed, guidance::RoutePoint* out) {
    // The inner min keeps the unsigned subtraction from wrapping when the cursor lies past the
    // list. With 5 points, cursor 3 and n 4, passed is 2, the cursor becomes 5, out gets points[4]
    // and the result is false. When nothing is passed, out stays untouched.
    passed = std::min(n, points.size() - std::min(cursor, points.size()));
    cursor += passed;
    if (passed > 0) {
        passedAny = true;
        if (out != nullptr) *out = points[cursor - 1];
    }
    end = cursor >= points.size();
    return !end;
}

std::unique_ptr<guidance::Route> ScriptedRoute::clone() const {
    if (failClone) return nullptr;
    auto copy = std::make_unique<ScriptedRoute>(*this);
    // The copy starts with an empty call record, so a test sees just the calls made on the clone
    // itself.
    copy->calls = Calls();
    return copy;
}

void ScriptedRoute::save(os::OutputStream& out) {
    os::OutputStream::writeAll(out, data.data(), static_cast<std::uint32_t>(data.size()));
}

// --- Jam sources -------------------------------------------------------------------------

ScriptedJams::ScriptedJams(std::int32_t* alive) : alive_(alive) {
    if (alive_ != nullptr) ++*alive_;
}

ScriptedJams::~ScriptedJams() {
    if (alive_ != nullptr) --*alive_;
}

std::int32_t ScriptedJams::status(std::uint32_t, std::int32_t& a, std::int32_t& b) {
    a = 1;
    b = 1;
    return kNoInfo;
}

std::unique_ptr<app::JamSource> ScriptedAtlasJams::forMap(std::int32_t mapNumber, std::int32_t kind, float) {
    // Noted before the lookup, so requests for maps without jams are recorded too.
    requests.push_back({mapNumber, kind});
    if (std::find(mapsWithJams.begin(), mapsWithJams.end(), mapNumber) == mapsWithJams.end()) return nullptr;
    // The source keeps the address of this object's alive counter and lowers it when destroyed, so
    // this object must outlive the sources it hands out. handedOut does not own its source and
    // dangles once the caller drops it.
    auto own = std::make_unique<ScriptedJams>(&alive);
    handedOut = own.get();
    return own;
}

std::int32_t ScriptedAtlasJams::status(std::uint32_t, std::int32_t& a, std::int32_t& b) {
    a = 1;
    b = 1;
    return kNoInfo;
}

}  // namespace routing::testing
