/*
 * Implements a route over a fixed list of steps, with save and read for a word-based stream. The
 * constructor derives two point lists from the steps, one in travel order with an end point added
 * and one reversed without it, and the iterators run over these. Progress is kept only in the
 * cursor firstUnpassed_, which the length, coverage and iterator queries start from, so advancing
 * never rewrites the lists.
 */
#include "routing/testing/FakeMapRoute.h"

#include <new>
#include <utility>

#include "base/streams/Stream.h"
#include "base/system/Exception.h"

namespace routing::testing {

namespace {

// Low byte first, whatever the machine's own byte order: 0x01020304 goes out as 04 03 02 01.
void putFakeRouteWord(os::OutputStream& out, std::uint32_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    os::OutputStream::writeAll(out, bytes, 4);
}

// Throws on a short stream: a route stream never ends inside a word.
std::uint32_t takeFakeRouteWord(os::InputStream& in) {
    std::uint8_t bytes[4] = {};
    std::uint32_t got = 0;
    // A read may deliver fewer bytes than asked for, so it repeats until the word is full; zero
    // bytes counts as the end of the stream.
    while (got < 4) {
        const std::uint32_t n = in.read(bytes + got, 4 - got);
        if (n == 0) throw os::FormatException(u"fake route stream ends early");
        got += n;
    }
    // Each byte is widened to unsigned before the shift, as a top byte of 0x80 or more would not
    // fit a signed int when shifted by 24.
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

}  // namespace

FakeMapRoute::FakeMapRoute(std::vector<FakeRouteStep> steps) : steps_(std::move(steps)) {
    const auto n = static_cast<std::uint32_t>(steps_.size());
    // Starts as the whole length and drops by each step after its point is set, so a point carries
    // the distance from its own start to the route's end. Steps of 10, 20 and 30 give 60, 50 and
    // 30.
    std::uint32_t remaining = 0;
    for (const FakeRouteStep& s : steps_) remaining += s.length;
    points_.resize(n + 1);
    reversed_.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const FakeRouteStep& s = steps_[i];
        points_[i].set(os::Point3{s.from.x, s.from.y, 0}, static_cast<std::int32_t>(s.element),
                       guidance::RoutePoint::kBuilt, os::String(), 0, 0, s.direction, 0,
                       static_cast<std::int32_t>(s.length), static_cast<std::int32_t>(remaining), s.cost);
        remaining -= s.length;
        reversed_[n - 1 - i] = points_[i];
    }
    // The end point has element -1 and nothing left to travel. With no steps there is no last step
    // to take it from, so the single point stays as default-built.
    if (n > 0) {
        const os::Point end = steps_.back().to;
        points_[n].set(os::Point3{end.x, end.y, 0}, -1, guidance::RoutePoint::kBuilt, os::String(), 0, 0, 0, 0,
                       0, 0, 0);
    }
}

FakeMapRoute::~FakeMapRoute() = default;

std::vector<std::uint32_t> FakeMapRoute::elements() const {
    std::vector<std::uint32_t> out;
    out.reserve(steps_.size());
    for (const FakeRouteStep& s : steps_) out.push_back(s.element);
    return out;
}

guidance::RouteIteratorHolder FakeMapRoute::createManeuverIterator(const render::MapViewport&) { return {}; }
guidance::RouteIteratorHolder FakeMapRoute::createTurnIterator(std::int32_t) { return {}; }
guidance::RouteIteratorHolder FakeMapRoute::createMarkIterator(std::int32_t) { return {}; }

guidance::RouteIteratorHolder FakeMapRoute::createPointIterator(std::int32_t offset) {
    return pointsFromCursor(offset);
}

guidance::RouteIteratorHolder FakeMapRoute::createShapeIterator(std::int32_t offset) {
    return pointsFromCursor(offset);
}

// Skip counts from the cursor and may be negative. The sum is made in 64 bits so that it cannot
// overflow, and a position outside the int32 range becomes index -1.
guidance::RouteIteratorHolder FakeMapRoute::createElementIterator(std::int32_t skip) {
    const std::int64_t at = std::int64_t{firstUnpassed_} + skip;
    const auto index = at < 0 || at > INT32_MAX ? -1 : static_cast<std::int32_t>(at);
    // The last index is the last element's point; the end point is no element.
    const auto last = static_cast<std::uint32_t>(steps_.size()) - 1;
    return guidance::RouteIteratorHolder(new (std::nothrow) guidance::PointRouteIterator(points_, index, last));
}

guidance::RouteIteratorHolder FakeMapRoute::createContinuationIterator(bool fromCurrent) {
    const auto n = static_cast<std::uint32_t>(steps_.size());
    const auto cursor = static_cast<std::uint32_t>(firstUnpassed_);
    // Past the last step the mirrored index below would wrap around, so an empty holder is
    // returned instead.
    if (fromCurrent && cursor >= n) return {};
    // Mirrors the cursor into the reversed list: with 5 steps and cursor 1 the start is 3, which
    // holds the point of step 1.
    const std::uint32_t start = fromCurrent ? n - 1 - cursor : 0;
    return guidance::RouteIteratorHolder(new (std::nothrow) guidance::RoutePointVectorIterator(reversed_, start));
}

std::int32_t FakeMapRoute::length() {
    return atEnd() ? 0 : points_[static_cast<std::uint32_t>(firstUnpassed_)].distance;
}

std::int32_t FakeMapRoute::pathCost() { return sumCost(true); }

guidance::TravelTime FakeMapRoute::travelTime(app::JamSource* jams, float) {
    return cachedTravelTime(jams, true, jamStamp_, travelSeconds_, jamDelay_);
}

std::int32_t FakeMapRoute::jamTime(app::JamSource* jams) { return sumJamCost(jams); }

// Steps already passed do not count, so the answer for a key can turn from true to false as the
// route advances.
bool FakeMapRoute::coversElement(std::int32_t elementKey) {
    for (auto i = static_cast<std::size_t>(firstUnpassed_); i < steps_.size(); ++i)
        if (static_cast<std::int32_t>(steps_[i].element) == elementKey) return true;
    return false;
}

// The result is taken after the move: it is false once the end is reached, even if this very call
// passed points.
bool FakeMapRoute::advance(std::uint32_t n, std::uint32_t& passed, guidance::RoutePoint* out) {
    passPoints(n, passed, out);
    return !atEnd();
}

// Rebuilds the point lists from the steps and then carries over the cursor. The result is null if
// the route object itself cannot be allocated.
std::unique_ptr<guidance::Route> FakeMapRoute::clone() const {
    auto copy = std::unique_ptr<FakeMapRoute>(new (std::nothrow) FakeMapRoute(steps_));
    if (copy) copy->firstUnpassed_ = firstUnpassed_;
    return copy;
}

// Writes the tag, the step count and eight words per step, so 3 steps take 104 bytes. The cursor
// is not written. The field order must match read.
void FakeMapRoute::save(os::OutputStream& out) {
    putFakeRouteWord(out, kStreamTag);
    putFakeRouteWord(out, static_cast<std::uint32_t>(steps_.size()));
    for (const FakeRouteStep& s : steps_) {
        putFakeRouteWord(out, s.element);
        putFakeRouteWord(out, s.direction);
        putFakeRouteWord(out, s.cost);
        putFakeRouteWord(out, s.length);
        putFakeRouteWord(out, static_cast<std::uint32_t>(s.from.x));
        putFakeRouteWord(out, static_cast<std::uint32_t>(s.from.y));
        putFakeRouteWord(out, static_cast<std::uint32_t>(s.to.x));
        putFakeRouteWord(out, static_cast<std::uint32_t>(s.to.y));
    }
}

std::unique_ptr<FakeMapRoute> FakeMapRoute::read(os::InputStream& in,
                                                 const std::function<bool(const FakeRouteStep&)>& accept) {
    if (takeFakeRouteWord(in) != kStreamTag) throw os::FormatException(u"not a fake route stream");
    const std::uint32_t count = takeFakeRouteWord(in);
    // Tested before any step is read, so a damaged count cannot start a huge loop. Zero is refused
    // as well.
    if (count == 0 || count > kMaxSteps) throw os::FormatException(u"fake route step count out of range");
    std::vector<FakeRouteStep> steps;
    for (std::uint32_t i = 0; i < count; ++i) {
        FakeRouteStep s;
        s.element = takeFakeRouteWord(in);
        const std::uint32_t direction = takeFakeRouteWord(in);
        // Tested as a full word, because narrowing first would turn 256 into a valid 0.
        if (direction > 1) throw os::FormatException(u"fake route direction out of range");
        s.direction = static_cast<std::uint8_t>(direction);
        s.cost = takeFakeRouteWord(in);
        s.length = takeFakeRouteWord(in);
        s.from.x = static_cast<std::int32_t>(takeFakeRouteWord(in));
        s.from.y = static_cast<std::int32_t>(takeFakeRouteWord(in));
        s.to.x = static_cast<std::int32_t>(takeFakeRouteWord(in));
        s.to.y = static_cast<std::int32_t>(takeFakeRouteWord(in));
        // The caller decides whether a step fits its map; one refusal abandons the whole route,
        // and no partial one is returned.
        if (!accept(s)) throw os::FormatException(u"fake route step names no element of the map");
        steps.push_back(s);
    }
    return std::make_unique<FakeMapRoute>(std::move(steps));
}

}  // namespace routing::testing
