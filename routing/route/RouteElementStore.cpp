/*
 * Keeps a route as a row of road elements that load their data on first use, and walks along it by
 * element or by shape point. The store lays out a start piece, the path, an end piece and an empty
 * closing element, and links them into a ring. Cursors follow the links and split shortcuts into
 * halves where their level or length limit asks for it. They register with the store, because trim
 * frees halves under memory pressure and may do so just when the store's own cursor is the last
 * one left. The row can be written to a stream and read back.
 */
#include "routing/route/RouteElementStore.h"

#include <algorithm>
#include <climits>

#include "base/streams/Stream.h"
#include "base/system/Geo.h"

namespace routing {

namespace {

// Whole metres between two shape points.
std::uint32_t pointDistance(const os::Point3& a, const os::Point3& b) {
    const float d = os::geo::distance(a.xy(), b.xy());
    // The fraction is cut off, so 12.9 counts as 12. A NaN fails the comparison and gives 0 too,
    // since casting it would be undefined.
    return d > 0.0f ? static_cast<std::uint32_t>(d) : 0u;
}

// The result may equal the number of points, one past the last index, because callers use it as a
// loop bound. With 4 points a segment of 9 becomes 4: a loop upwards from there adds nothing, and
// one downwards begins at point 3.
std::int32_t clampedSegment(std::int32_t segment, std::size_t points) {
    if (segment < 0) return 0;
    const auto n = static_cast<std::int32_t>(points);
    return segment > n ? n : segment;
}

// A projected point can coincide with the stored point that follows it. Shapes of two points are
// left alone, so that a segment remains even if it has no extent.
void dropDuplicateFirst(std::vector<os::Point3>& shape) {
    if (shape.size() > 2 && shape[0] == shape[1]) shape.erase(shape.begin());
}

std::int32_t clampToInt(std::int64_t v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<std::int32_t>(v);
}

// A read may deliver fewer bytes than asked for, so it is repeated until the count is reached or
// nothing more comes. Callers compare the result with the count to notice a short stream.
std::uint32_t readExactly(os::InputStream& in, std::uint8_t* buffer, std::uint32_t count) {
    std::uint32_t got = 0;
    while (got < count) {
        const std::uint32_t n = in.read(buffer + got, count - got);
        if (n == 0) break;
        got += n;
    }
    return got;
}

// Passes a request to give memory back on to the store's trim. It holds a plain reference, so it
// has to be unregistered before the store goes away.
class StoreHolder final : public os::CacheBase {
public:
    StoreHolder(RouteElementStore& store, std::int32_t classBits) : os::CacheBase(classBits), store_(store) {}
    std::uint32_t release(std::uint32_t bytes) override { return store_.trim(bytes); }

private:
    RouteElementStore& store_;
};

// The bytes are widened before the shift; as a promoted int, a top byte of 0x80 or more would be
// shifted into the sign bit.
std::uint32_t littleEndian(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

}  // namespace

// --- RouteElement ---------------------------------------------------------------------------

RouteJunctionRecord::~RouteJunctionRecord() = default;

RouteElement::~RouteElement() = default;

// Drops the cached data, the links and the whole tree of halves. Section, id and direction stay as
// they are, and the callers set them afterwards.
void RouteElement::reset() {
    cacheFlags_ = 0;
    geometricLength_ = 0;
    record_ = RouteElementRecord();
    shape_.clear();
    bounds_ = os::Rect();
    label_ = RouteLabel();
    junction_.reset();
    first_.reset();
    second_.reset();
    previous_ = nullptr;
    next_ = nullptr;
    parent_ = nullptr;
    depth_ = 0;
}

// Reads nothing yet; record and shape are fetched when first asked for. Since the reset clears the
// links as well, neighbours, parent and depth have to be set after this call.
void RouteElement::setIdentity(RouteSection* section, RouteElementRef reference) {
    reset();
    section_ = section;
    forward_ = reference.forward;
    id_ = reference.id;
}

void RouteElement::assignReference(const RouteElement& source) {
    // Resetting first would wipe the very links that are about to be copied.
    if (&source == this) return;
    reset();
    parent_ = source.parent_;
    depth_ = source.depth_;
    id_ = source.id_;
    forward_ = source.forward_;
    section_ = source.section_;
    previous_ = source.previous_;
    next_ = source.next_;
}

// Takes the piece's length straight from its raw record, which holds nothing else of use: the
// stored record has not been loaded into it.
void RouteElement::copyPiece(const RouteElement& piece) {
    assignReference(piece);
    shape_ = piece.shape_;
    cacheFlags_ |= kShapeLoaded;
    // A piece carries its own length in its record's length bits.
    const std::uint32_t length = piece.record_.lengthWord & RouteElementRecord::kLengthMask;
    // Loads the stored record of the whole road, so that its class, level and flags hold for the
    // piece too. Then the length bits alone are replaced: a 1000 m road joined at 300 m and
    // travelled forward keeps its flags but has a length of 700.
    record();
    record_.lengthWord = (record_.lengthWord & ~RouteElementRecord::kLengthMask) | length;
}

// A failed read leaves a default record and still counts as loaded, so the section is not asked
// again. The methods below take a negative id as a sign that there is no record.
const RouteElementRecord& RouteElement::record() {
    if ((cacheFlags_ & kRecordLoaded) == 0) {
        if (section_ != nullptr && !section_->readElement(id_, record_)) record_ = RouteElementRecord();
        cacheFlags_ |= kRecordLoaded;
    }
    return record_;
}

const std::vector<os::Point3>& RouteElement::shape() {
    if ((cacheFlags_ & kShapeLoaded) == 0) {
        shape_.clear();
        if (section_ != nullptr && record().id >= 0) {
            section_->readShape(record_, shape_);
            // Points are kept in the direction of travel, so index 0 is where the route enters the
            // element, whichever way the road is stored.
            if (forward_ == 0) std::reverse(shape_.begin(), shape_.end());
        }
        cacheFlags_ |= kShapeLoaded;
    }
    return shape_;
}

const RouteLabel& RouteElement::label() {
    if ((cacheFlags_ & kLabelLoaded) == 0) {
        if (section_ != nullptr && record().id >= 0) section_->readLabel(record_, label_);
        cacheFlags_ |= kLabelLoaded;
    }
    return label_;
}

const os::Rect& RouteElement::bounds() {
    // An element without points keeps a null rectangle and is looked at afresh on each call.
    if (bounds_.isNull()) {
        const std::vector<os::Point3>& points = shape();
        if (points.empty()) return bounds_;
        os::Rect r;
        for (const os::Point3& p : points) r.add(p.xy());
        // The margin is 2 to the power of 31 minus the level: level 20 adds 2048 units on each
        // side, level 0 the full integer range. The sums are made in 64 bits and clamped, because
        // the corners would overflow otherwise.
        const std::uint32_t shift = 31u - std::min<std::uint32_t>(record().level(), 31u);
        const std::int64_t grow = shift >= 31 ? std::int64_t{INT_MAX} : (std::int64_t{1} << shift);
        bounds_ = os::Rect(clampToInt(std::int64_t{r.x0} - grow), clampToInt(std::int64_t{r.y0} - grow),
                           clampToInt(std::int64_t{r.x1} + grow), clampToInt(std::int64_t{r.y1} + grow));
    }
    return bounds_;
}

std::uint32_t RouteElement::geometricLength() {
    if ((cacheFlags_ & kGeometricLength) == 0) {
        const std::vector<os::Point3>& points = shape();
        std::uint64_t sum = 0;
        for (std::size_t i = 1; i < points.size(); ++i) sum += pointDistance(points[i - 1], points[i]);
        geometricLength_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, 0xFFFFFFFFu));
        cacheFlags_ |= kGeometricLength;
    }
    // A shape without extent counts as one metre, because segmentLength divides by this value.
    return geometricLength_ == 0 ? 1u : geometricLength_;
}

// Spreads the record's length over the segments in proportion to their drawn lengths. With a
// record of 1000 m and distances of 300, 500 and 190 (990 in all), the first two get 303 and 505,
// and the last gets the remaining 192, so the parts add up to the record's length despite the
// rounding.
std::uint32_t RouteElement::segmentLength(std::uint32_t i) {
    const std::vector<os::Point3>& points = shape();
    const std::size_t n = points.size();
    if (std::size_t{i} + 1 >= n) return 0;
    if (std::size_t{i} + 2 == n) return lastSegmentLength();
    const std::uint64_t d = pointDistance(points[i], points[i + 1]);
    return static_cast<std::uint32_t>(d * length() / geometricLength());
}

std::uint32_t RouteElement::lastSegmentLength() {
    const std::size_t n = shape().size();
    if (n < 2) return 0;
    const std::uint32_t total = length();
    if (n == 2) return total;
    std::uint64_t sum = 0;
    // Ends before the last segment, for which segmentLength would call back into this method
    // without end.
    for (std::uint32_t i = 0; i + 3 <= n; ++i) sum += segmentLength(i);
    return sum > total ? 0u : static_cast<std::uint32_t>(total - sum);
}

// Segments past the end count as 0, so an index that is too large gives the distance to the last
// point.
std::uint32_t RouteElement::metresTo(std::uint32_t index) {
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < index; ++i) sum += segmentLength(i);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, 0xFFFFFFFFu));
}

// Makes both halves on the first call and returns the one asked for; later calls find them ready.
// Null means that the element has to be used whole: it is no shortcut, lies too deep or could not
// be split. A failed attempt is remembered and not repeated.
RouteElement* RouteElement::split(int side) {
    if (!first_) {
        if ((cacheFlags_ & kNoHalves) != 0 || section_ == nullptr || depth_ >= kMaxDepth ||
            !record().isShortcut()) {
            return nullptr;
        }
        RouteElementRef a;
        RouteElementRef b;
        if (!section_->splitShortcut(reference(), a, b)) {
            cacheFlags_ |= kNoHalves;
            return nullptr;
        }
        auto one = std::make_unique<RouteElement>();
        auto two = std::make_unique<RouteElement>();
        one->setIdentity(section_, a);
        two->setIdentity(section_, b);
        // A shortcut only stands for shorter elements; one that names itself
        // or a longer one would unpack without end.
        const std::uint32_t whole = length();
        if (one->record().id < 0 || two->record().id < 0 || one->length() >= whole ||
            two->length() >= whole) {
            cacheFlags_ |= kNoHalves;
            return nullptr;
        }
        // The halves' outer links lead to this element's own neighbours, while the neighbours go
        // on pointing at the whole element. Walking into it from either side therefore meets the
        // shortcut first, and the cursor decides again whether to split it.
        one->previous_ = previous_;
        one->next_ = two.get();
        two->previous_ = one.get();
        two->next_ = next_;
        one->parent_ = this;
        two->parent_ = this;
        one->depth_ = depth_ + 1;
        two->depth_ = depth_ + 1;
        first_ = std::move(one);
        second_ = std::move(two);
    }
    return side == 0 ? first_.get() : second_.get();
}

// Returns the release cost of the junction records in the whole subtree, so it has to add them up
// before the halves are destroyed. Pointers to a half are dead after this, which is why trim first
// looks for other cursors.
std::uint32_t RouteElement::freeHalves() {
    std::uint32_t cost = junction_ ? RouteJunctionRecord::kReleaseCost : 0u;
    if (first_) cost += first_->freeHalves();
    if (second_) cost += second_->freeHalves();
    first_.reset();
    second_.reset();
    junction_.reset();
    return cost;
}

RouteElement* RouteElement::top() {
    RouteElement* e = this;
    while (e->parent_ != nullptr) e = e->parent_;
    return e;
}

// An element contains itself and whatever was split from it at any depth; the parent links are
// followed upwards from the candidate.
bool RouteElement::contains(const RouteElement* element) const {
    for (const RouteElement* e = element; e != nullptr; e = e->parent_) {
        if (e == this) return true;
    }
    return false;
}

// --- RouteElementCursor ---------------------------------------------------------------------

RouteElementCursor::RouteElementCursor(RouteElementStore* store, RouteElement* element) : element_(element) {
    attach(store);
}

// Registration goes by the cursor's address, so a copy has to enter itself with the store and
// cannot take over the other's entry.
RouteElementCursor::RouteElementCursor(const RouteElementCursor& other)
    : element_(other.element_), lengthLimit_(other.lengthLimit_), levelLimit_(other.levelLimit_) {
    attach(other.store_);
}

RouteElementCursor& RouteElementCursor::operator=(const RouteElementCursor& other) {
    if (this == &other) return *this;
    // Within one store the entry stays valid. For another store the old entry has to go first, as
    // detach finds its store through store_.
    if (store_ != other.store_) {
        detach();
        attach(other.store_);
    }
    element_ = other.element_;
    lengthLimit_ = other.lengthLimit_;
    levelLimit_ = other.levelLimit_;
    return *this;
}

RouteElementCursor::~RouteElementCursor() { detach(); }

void RouteElementCursor::attach(RouteElementStore* store) {
    store_ = store;
    if (store_ != nullptr) store_->registerCursor(this);
}

// Does nothing once the store has been destroyed, because the store sets store_ to null in the
// cursors that outlive it.
void RouteElementCursor::detach() {
    if (store_ != nullptr) store_->unregisterCursor(this);
    store_ = nullptr;
}

void RouteElementCursor::setLevelLimit(std::uint8_t level) {
    levelLimit_ = level;
    reposition();
}

void RouteElementCursor::setLengthLimit(std::uint32_t length) {
    lengthLimit_ = length;
    reposition();
}

// A limit of 0 is switched off, and either limit is enough to ask for a split. With a length limit
// of 500 an element of 800 m is split and one of 400 m stays whole. The empty closing element is
// left alone.
bool RouteElementCursor::needsUnpack() const {
    if (element_ == nullptr || element_->isEmpty()) return false;
    if (levelLimit_ != 0 && levelLimit_ > element_->record().level()) return true;
    return lengthLimit_ != 0 && lengthLimit_ < element_->length();
}

// Enters the neighbour as a whole and then goes down through first halves until the limits are met
// or no split is possible. In the second case the cursor stays on an element above the limits.
// prev does the same through second halves, so that it arrives at the near end.
void RouteElementCursor::next() {
    if (element_ == nullptr) return;
    element_ = element_->next();
    while (needsUnpack()) {
        RouteElement* half = element_->split(0);
        if (half == nullptr) break;
        element_ = half;
    }
}

void RouteElementCursor::prev() {
    if (element_ == nullptr) return;
    element_ = element_->previous();
    while (needsUnpack()) {
        RouteElement* half = element_->split(1);
        if (half == nullptr) break;
        element_ = half;
    }
}

void RouteElementCursor::descend(int side) {
    if (element_ == nullptr) return;
    RouteElement* half = element_->split(side);
    if (half != nullptr) element_ = half;
}

// A step back and forth enters the same stretch again from its front, and next unpacks it on the
// way in. This works for the first element too, since the closing element lies before it in the
// ring. An element within the limits stays, so loosening a limit does not join halves again.
void RouteElementCursor::reposition() {
    if (!needsUnpack()) return;
    prev();
    next();
}

// --- RouteShapeCursor -----------------------------------------------------------------------

RouteShapeCursor::RouteShapeCursor(const RouteElementCursor& cursor, std::int32_t index)
    : cursor_(cursor), index_(index) {
    loadShape();
    // loadShape leaves either null or a shape with at least one point, so the upper bound is not
    // negative.
    if (shape_ != nullptr) index_ = std::clamp(index_, 0, static_cast<std::int32_t>(shape_->size()) - 1);
}

// shape_ points into the element's own vector, so it has to be fetched again after each move of
// cursor_. The search for points ends at the closing element at the latest.
void RouteShapeCursor::loadShape() {
    // An element without points has nothing to stand on.
    while (!cursor_.onEmpty() && cursor_.element()->shape().empty()) cursor_.next();
    shape_ = cursor_.onEmpty() ? nullptr : &cursor_.element()->shape();
}

void RouteShapeCursor::setLevel(std::uint8_t level, bool reset) {
    RouteElement* before = cursor_.element();
    const std::int32_t index = index_;
    const bool keepsPoint = !reset && index > 0 && shape_ != nullptr;
    // The index means something in the old shape alone, so the place is noted in metres before the
    // cursor moves.
    const std::uint32_t metres = keepsPoint ? before->metresTo(static_cast<std::uint32_t>(index)) : 0u;
    cursor_.levelLimit_ = level;
    cursor_.reposition();
    if (!keepsPoint) {
        index_ = 0;
        loadShape();
        return;
    }
    if (cursor_.element() == before) {
        loadShape();
        return;
    }
    if (!before->contains(cursor_.element())) {
        index_ = 0;
        loadShape();
        return;
    }
    // Into the halves that hold the point, then to the point in that half.
    std::uint32_t left = metres;
    // For a point 700 m into a shortcut with halves of 400 and 500 m, the first half is passed and
    // 300 m are left. If the second has segments of 200 and 300 m, the loop further down passes
    // the first of them and stops at index 1 with 100 m over. The test with contains keeps the
    // walk inside the old element.
    for (;;) {
        RouteElement* e = cursor_.element();
        const std::uint32_t length = e->length();
        RouteElement* following = e->next();
        if (left >= length && following != nullptr && before->contains(following)) {
            left -= length;
            cursor_.next();
            continue;
        }
        break;
    }
    RouteElement* e = cursor_.element();
    const std::uint32_t n = static_cast<std::uint32_t>(e->shape().size());
    std::uint32_t i = 0;
    while (i + 1 < n && left >= e->segmentLength(i)) {
        left -= e->segmentLength(i);
        ++i;
    }
    // The end of an element is also the start of the next, and such a joint is kept as point 0 of
    // the later one, just as nextPoint does.
    if (n > 0 && i + 1 >= n && e->next() != nullptr && !e->next()->isEmpty()) {
        cursor_.next();
        i = 0;
    }
    index_ = static_cast<std::int32_t>(i);
    loadShape();
    // loadShape may have gone on to an element with fewer points.
    if (shape_ != nullptr) index_ = std::min(index_, static_cast<std::int32_t>(shape_->size()) - 1);
}

bool RouteShapeCursor::hasMore() const {
    if (shape_ == nullptr) return false;
    if (static_cast<std::size_t>(index_) + 1 < shape_->size()) return true;
    const RouteElement* following = cursor_.element()->next();
    return following != nullptr && !following->isEmpty();
}

bool RouteShapeCursor::nextPoint() {
    if (shape_ == nullptr) return false;
    ++index_;
    const auto last = static_cast<std::int32_t>(shape_->size()) - 1;
    const RouteElement* following = cursor_.element()->next();
    const bool moreFollow = following != nullptr && !following->isEmpty();
    // The last point is skipped when an element follows, because that one begins with it. Of 4
    // points the indices 0, 1 and 2 are visited and then point 0 of the next element; on the
    // route's last element index 3 is visited as well.
    if (index_ > last || (index_ == last && moreFollow)) {
        cursor_.next();
        index_ = 0;
        loadShape();
    }
    return shape_ != nullptr;
}

// Returns false when it steps off the front, and then stands on the closing element. A further
// call enters the route from its end, as the ring leads there.
bool RouteShapeCursor::prevPoint() {
    if (shape_ != nullptr && index_ > 0) {
        --index_;
        return true;
    }
    const bool fromEnd = shape_ == nullptr;
    cursor_.prev();
    while (!cursor_.onEmpty() && cursor_.element()->shape().empty()) cursor_.prev();
    if (cursor_.onEmpty()) {
        shape_ = nullptr;
        index_ = 0;
        return false;
    }
    shape_ = &cursor_.element()->shape();
    const auto n = static_cast<std::int32_t>(shape_->size());
    // Coming from point 0 of the later element, the shared joint is already passed, so the point
    // before it is taken. Coming from the closing element, the last point itself is still to be
    // visited.
    index_ = fromEnd ? n - 1 : std::max(0, n - 2);
    return true;
}

void RouteShapeCursor::toLastPoint() {
    if (shape_ != nullptr) index_ = static_cast<std::int32_t>(shape_->size()) - 1;
}

std::uint32_t RouteShapeCursor::segmentLength() {
    if (shape_ == nullptr || static_cast<std::size_t>(index_) + 1 >= shape_->size()) return 0;
    return cursor_.element()->segmentLength(static_cast<std::uint32_t>(index_));
}

// --- RouteElementStore ----------------------------------------------------------------------

RouteElementStore::RouteElementStore(os::RefPtr<RouteSection> section, const RouteEnds& ends,
                                     const std::vector<RouteElementRef>& path)
    : ends_(ends), section_(std::move(section)) {
    // Just lends its reference to setStartPiece, which compares it with the road of the start.
    RouteElement first;
    if (!path.empty()) first.setIdentity(section_.get(), path.front());
    build(&first, path);
}

// Takes over the elements from the other's current position on, not those already passed. Where
// that position lies in a half, the halves become plain elements of the new row.
RouteElementStore::RouteElementStore(const RouteElementStore& other)
    : ends_(other.ends_), section_(other.section_) {
    std::vector<RouteElementRef> path;
    RouteElement first;
    {
        // Held during the walk because trim takes it too and could free the halves being read.
        Work work(other);
        const RouteElement* at = other.position_.element();
        if (other.elementCount() > 0 && at != nullptr && !at->isEmpty()) {
            first.setIdentity(section_.get(), at->reference());
            for (const RouteElement* e = at; e != nullptr && !e->isEmpty(); e = e->next()) {
                path.push_back(e->reference());
            }
        }
    }
    build(&first, path);
}

// The start piece comes first, as it may need a slot in front of the path; firstPathElement_ is
// then 0 or 1. finish needs the end piece's slot to be the last one before the closing element.
void RouteElementStore::build(const RouteElement* first, const std::vector<RouteElementRef>& path) {
    setStartPiece(first);
    firstPathElement_ = elementCount();
    for (const RouteElementRef& reference : path) appendReference(reference);
    setEndPiece();
    finish();
    auto made = std::make_unique<StoreHolder>(*this, kReleaseClass);
    holder_ = made.get();
    // trim takes this guard too, so a release requested right after the registration finds
    // position_ in place.
    Work work(*this);
    registration_ = os::MemoryPressure::instance().addHolder(holder_);
    // Given up after addHolder has returned, so that the holder is not lost if registering throws.
    made.release();
    position_ = RouteShapeCursor(RouteElementCursor(this, &element(0)), 0);
}

RouteElementStore::~RouteElementStore() {
    // Removing waits for a release that is running.
    os::MemoryPressure::instance().remove(registration_);
    registration_ = nullptr;
    holder_ = nullptr;
    // Cursors may outlive the store. Their elements are gone with it, so they can still be
    // destroyed or assigned to, but not moved.
    for (RouteElementCursor* cursor : live_) cursor->store_ = nullptr;
    live_.clear();
}

std::uint32_t RouteElementStore::elementCount() const {
    // Blocks before the last are full, so fill_ matters for the last one alone. The closing
    // element is counted.
    return blocks_.empty() ? 0u : static_cast<std::uint32_t>(blocks_.size() - 1) * kBlockSize + fill_;
}

RouteElement& RouteElementStore::element(std::uint32_t index) const {
    return blocks_[index / kBlockSize][index % kBlockSize];
}

// Elements live in blocks of fixed size, which stay in place as the row grows; links and cursors
// hold their addresses.
RouteElement& RouteElementStore::append() {
    if (blocks_.empty() || fill_ == kBlockSize) {
        blocks_.push_back(std::make_unique<RouteElement[]>(kBlockSize));
        fill_ = 0;
    }
    return blocks_.back()[fill_++];
}

void RouteElementStore::appendReference(const RouteElementRef& reference) {
    append().setIdentity(section_.get(), reference);
}

void RouteElementStore::setStartPiece(const RouteElement* first) {
    if (ends_.onOneElement()) return;
    const SeedCandidate& c = ends_.start;
    const std::uint32_t length = c.element.length();
    if (length < c.along) return;
    RouteElementRecord record;
    if (!section_->readElement(static_cast<std::int32_t>(c.element.index), record)) return;
    // Leaving through the end node is travelling the road as stored. On a road of 1000 m joined at
    // 300 m that leaves 700 m, and the other way 300 m.
    const bool forward = ends_.startNodeId() == static_cast<std::int32_t>(c.element.endNode);
    const std::uint32_t pieceLength = forward ? length - c.along : c.along;
    if (pieceLength == 0 || c.element.cost == 0) return;

    std::vector<os::Point3> points;
    section_->readShape(record, points);
    const std::int32_t segment = clampedSegment(c.segment, points.size());
    std::vector<os::Point3> shape{c.projected};
    // The segment is the index of the first stored point ahead of the projected one. With 4 points
    // and segment 2, forward takes points 2 and 3, backward 1 and 0.
    if (forward) {
        for (std::size_t i = static_cast<std::size_t>(segment); i < points.size(); ++i)
            shape.push_back(points[i]);
    } else {
        for (std::int32_t i = segment - 1; i >= 0; --i) shape.push_back(points[static_cast<std::size_t>(i)]);
    }
    dropDuplicateFirst(shape);

    const RouteElementRef reference{static_cast<std::uint8_t>(forward ? 1 : 0),
                                    static_cast<std::int32_t>(c.element.index)};
    // If the path already begins with this road in this direction, the piece will replace that
    // element in finish; otherwise it gets a slot of its own.
    if (first == nullptr || first->isEmpty() || first->reference() != reference) append();
    startPiece_.setIdentity(section_.get(), reference);
    startPiece_.shape_ = std::move(shape);
    startPiece_.record_.lengthWord = pieceLength;
}

void RouteElementStore::setEndPiece() {
    if (ends_.onOneElement()) {
        setSingleElement();
        return;
    }
    const SeedCandidate& c = ends_.target;
    const std::uint32_t length = c.element.length();
    if (length < c.along) return;
    RouteElementRecord record;
    if (!section_->readElement(static_cast<std::int32_t>(c.element.index), record)) return;
    // Entering at its end node is travelling it against its stored way.
    const bool backward = ends_.targetNodeId() == static_cast<std::int32_t>(c.element.endNode);
    // On a road of 400 m with the target at 100 m, entering at the end node means 300 m of travel,
    // entering at the start node 100 m.
    const std::uint32_t pieceLength = backward ? length - c.along : c.along;
    if (pieceLength == 0 || c.element.cost == 0) return;

    std::vector<os::Point3> points;
    section_->readShape(record, points);
    const std::int32_t segment = clampedSegment(c.segment, points.size());
    std::vector<os::Point3> shape;
    if (backward) {
        for (auto i = static_cast<std::int32_t>(points.size()) - 1; i >= segment; --i) {
            shape.push_back(points[static_cast<std::size_t>(i)]);
        }
    } else {
        for (std::int32_t i = 0; i < segment; ++i) shape.push_back(points[static_cast<std::size_t>(i)]);
    }
    // A shape of one point gets the projected point even if both are equal, so that it has a
    // segment.
    if (shape.size() < 2 || !(shape.back() == c.projected)) shape.push_back(c.projected);

    const RouteElementRef reference{static_cast<std::uint8_t>(backward ? 0 : 1),
                                    static_cast<std::int32_t>(c.element.index)};
    const std::uint32_t count = elementCount();
    if (count == 0 || element(count - 1).isEmpty() || element(count - 1).reference() != reference) append();
    endPiece_.setIdentity(section_.get(), reference);
    endPiece_.shape_ = std::move(shape);
    endPiece_.record_.lengthWord = pieceLength;
}

// Both ends lie on one road, so the path laid out before is dropped and one piece between the two
// projected points takes its place. From 200 m to 700 m it runs forward over 500 m; from 700 to
// 200 it runs backward.
void RouteElementStore::setSingleElement() {
    blocks_.clear();
    fill_ = 0;
    firstPathElement_ = 0;
    const SeedCandidate& s = ends_.start;
    const SeedCandidate& t = ends_.target;
    RouteElementRecord record;
    if (!section_->readElement(static_cast<std::int32_t>(s.element.index), record)) return;
    const bool forward = s.along < t.along;
    std::vector<os::Point3> points;
    section_->readShape(record, points);
    const std::int32_t from = clampedSegment(s.segment, points.size());
    const std::int32_t to = clampedSegment(t.segment, points.size());
    std::vector<os::Point3> shape{s.projected};
    if (forward) {
        for (std::int32_t i = from; i < to; ++i) shape.push_back(points[static_cast<std::size_t>(i)]);
    } else {
        for (std::int32_t i = from - 1; i >= to; --i) shape.push_back(points[static_cast<std::size_t>(i)]);
    }
    dropDuplicateFirst(shape);
    if (!(shape.back() == t.projected)) shape.push_back(t.projected);
    append();
    const std::uint32_t length = forward ? t.along - s.along : s.along - t.along;
    startPiece_.setIdentity(section_.get(), {static_cast<std::uint8_t>(forward ? 1 : 0),
                                             static_cast<std::int32_t>(s.element.index)});
    startPiece_.shape_ = std::move(shape);
    // Ends at the same spot would give a length of 0, which is raised to 1; the upper limit keeps
    // the value out of the flag bits.
    startPiece_.record_.lengthWord = std::min(length == 0 ? 1u : length, RouteElementRecord::kLengthMask);
}

void RouteElementStore::finish() {
    append();
    const std::uint32_t n = elementCount();
    // The pieces are copied before the linking below, because copyPiece also takes over their
    // links, which are null.
    if (startPiece_.section_ != nullptr) element(0).copyPiece(startPiece_);
    if (endPiece_.section_ != nullptr && n >= 2) element(n - 2).copyPiece(endPiece_);
    for (std::uint32_t i = 1; i < n; ++i) {
        element(i).previous_ = &element(i - 1);
        element(i - 1).next_ = &element(i);
    }
    // The closing element joins both ends, so a cursor standing on it reaches the last road with
    // prev and the first with next.
    element(0).previous_ = &element(n - 1);
    element(n - 1).next_ = &element(0);
}

// While the returned copy lives it counts as another cursor, and trim frees nothing.
RouteShapeCursor RouteElementStore::currentPosition() const {
    Work work(*this);
    return position_;
}

RouteShapeCursor RouteElementStore::startCursor() const {
    return RouteShapeCursor(RouteElementCursor(const_cast<RouteElementStore*>(this), &element(0)), 0);
}

RouteElementCursor RouteElementStore::endCursor() const {
    return RouteElementCursor(const_cast<RouteElementStore*>(this), &element(elementCount() - 1));
}

std::uint32_t RouteElementStore::liveCursors() const {
    Work work(*this);
    return static_cast<std::uint32_t>(live_.size());
}

void RouteElementStore::registerCursor(RouteElementCursor* cursor) {
    Work work(*this);
    live_.insert(cursor);
}

void RouteElementStore::unregisterCursor(RouteElementCursor* cursor) {
    // Without a holder there is no trim to guard against, as during destruction.
    if (holder_ == nullptr) {
        live_.erase(cursor);
        return;
    }
    Work work(*this);
    live_.erase(cursor);
}

std::uint32_t RouteElementStore::trim(std::uint32_t bytes) {
    Work work(*this);
    // Another cursor might stand on a half that would be freed. The count is 1 when the store's
    // own position is the last one left.
    if (live_.size() != 1 || live_.count(&position_.elements()) == 0) return 0;
    position_.setLevel(0, false);
    RouteElement* under = position_.element() != nullptr ? position_.element()->top() : nullptr;
    const std::int32_t spared = under != nullptr ? under->id() : -1;
    const auto target = static_cast<std::int32_t>(ends_.target.element.index);
    std::uint32_t freed = 0;
    const std::uint32_t n = elementCount();
    for (std::uint32_t i = 0; i < n && freed < bytes; ++i) {
        RouteElement& e = element(i);
        // Goes by id, so each pass of the route over the current road or the target road keeps its
        // halves.
        if (e.id() == spared || e.id() == target) continue;
        freed += e.freeHalves();
    }
    return freed;
}

// Writes the encoded ends, a count of 4 bytes and 8 bytes for each element: direction, three zeros
// and the id, lowest byte first. The closing element is left out, so three roads give a count of 3
// and 24 bytes. Halves are not written, as they can be split again.
void RouteElementStore::write(os::OutputStream& out) const {
    const std::array<std::uint8_t, RouteEnds::kStreamSize> head = ends_.encode();
    os::OutputStream::writeAll(out, head.data(), RouteEnds::kStreamSize);
    const std::uint32_t n = elementCount();
    const std::uint32_t count = n > 0 ? n - 1 : 0;
    std::uint8_t word[8] = {};
    for (int i = 0; i < 4; ++i) word[i] = static_cast<std::uint8_t>(count >> (8 * i));
    os::OutputStream::writeAll(out, word, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        const RouteElement& e = element(i);
        const auto id = static_cast<std::uint32_t>(e.id());
        word[0] = e.forward() != 0 ? 1 : 0;
        word[1] = word[2] = word[3] = 0;
        for (int b = 0; b < 4; ++b) word[4 + b] = static_cast<std::uint8_t>(id >> (8 * b));
        os::OutputStream::writeAll(out, word, 8);
    }
}

// --- The stream form read back --------------------------------------------------------------

RouteStream readRouteStream(os::InputStream& in, RouteSection& section) {
    std::uint8_t head[RouteEnds::kStreamSize];
    if (readExactly(in, head, RouteEnds::kStreamSize) != RouteEnds::kStreamSize) throw RouteStreamException();
    RouteStream stream;
    stream.ends = RouteEnds::decode(head);
    const std::uint32_t elements = section.elementCount();
    // The ends index into this section, which may have fewer elements than the one the route was
    // written from.
    if (stream.ends.start.element.index >= elements || stream.ends.target.element.index >= elements) {
        throw RouteStreamException();
    }
    std::uint8_t word[8];
    if (readExactly(in, word, 4) != 4) throw RouteStreamException();
    const std::uint32_t count = littleEndian(word);
    const std::uint64_t size = in.size();
    const std::int64_t at = in.tell();
    const std::uint64_t left =
        at >= 0 && static_cast<std::uint64_t>(at) < size ? size - static_cast<std::uint64_t>(at) : 0;
    // Checked before reserve, so that a damaged count cannot ask for gigabytes. The product is
    // made in 64 bits, as a count of 0x20000000 would wrap to 0 in 32.
    if (std::uint64_t{count} * 8 > left) throw RouteStreamException();
    stream.path.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (readExactly(in, word, 8) != 8) throw RouteStreamException();
        if (word[0] > 1) throw RouteStreamException();
        const auto id = static_cast<std::int32_t>(littleEndian(word + 4));
        // A stored id of 0x80000000 or more turns negative in the cast and is refused like one
        // past the section's end.
        if (id < 0 || static_cast<std::uint32_t>(id) >= elements) throw RouteStreamException();
        stream.path.push_back({word[0], id});
    }
    return stream;
}

}  // namespace routing
