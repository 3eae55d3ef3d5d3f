/*
 * Puts found objects in order, drops duplicates and joins several result streams into one. A
 * FoundObjectOrder compares tag, then key text, then a tie-break that depends on its kind. An
 * answer of 0 means duplicate: the stream calls onEqual(), keeps the object of higher priority and
 * releases the other to the pool. SortedFoundObjectStream sorts on reading,
 * MergedFoundObjectStream picks among the heads of its streams and so needs each of them sorted
 * the same way, and ConcatFoundObjectStream plays its streams one after another without comparing.
 */
#include "map/formats/objects/FoundObjectStreams.h"

#include <algorithm>
#include <climits>

#include "app/core/Application.h"
#include "app/map/MapWindowSeam.h"
#include "base/geometry/MapUnits.h"
#include "base/system/Geo.h"
#include "base/system/IntMath.h"

namespace map {

namespace {

class PlainTextOrder final : public TextOrder {
public:
    int compare(const os::String& a, const os::String& b) const override { return os::String::compare(a, b); }
};

bool isDecimalDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

class NaturalTextOrder final : public TextOrder {
public:
    // "Road 9" comes before "Road 10", since one digit is a shorter run than two, and "7" equals
    // "007". Where only one side has a digit, the characters are compared by code.
    int compare(const os::String& a, const os::String& b) const override {
        const char16_t* x = a.c_str();
        const char16_t* y = b.c_str();
        const std::uint32_t n = a.length();
        const std::uint32_t m = b.length();
        std::uint32_t i = 0;
        std::uint32_t j = 0;
        while (i < n && j < m) {
            if (isDecimalDigit(x[i]) && isDecimalDigit(y[j])) {
                // Leading zeros say nothing of the value; then the longer
                // run is the greater number, and runs of equal length
                // compare digit by digit.
                while (i < n && x[i] == u'0') ++i;
                while (j < m && y[j] == u'0') ++j;
                std::uint32_t ei = i;
                std::uint32_t ej = j;
                while (ei < n && isDecimalDigit(x[ei])) ++ei;
                while (ej < m && isDecimalDigit(y[ej])) ++ej;
                if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
                for (; i < ei; ++i, ++j) {
                    if (x[i] != y[j]) return x[i] < y[j] ? -1 : 1;
                }
                // The loop always gets on: each side had a digit, so either zeros were skipped or
                // equal, non-empty runs were passed.
                continue;
            }
            if (x[i] != y[j]) return x[i] < y[j] ? -1 : 1;
            ++i;
            ++j;
        }
        if (i < n) return 1;
        if (j < m) return -1;
        return 0;
    }
};

std::int32_t clampToInt32Range(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

std::uint8_t foundPriority(FoundObject& object) { return FoundObject::info(object).read.priority; }

}  // namespace

const TextOrder& TextOrder::plain() {
    static const PlainTextOrder order;
    return order;
}

const TextOrder& TextOrder::natural() {
    static const NaturalTextOrder order;
    return order;
}

FoundObjectOrder::~FoundObjectOrder() = default;

int FoundObjectOrder::compare(FoundObject* p, FoundObject* q) {
    try {
        if (p->tag != q->tag) return p->tag < q->tag ? -1 : 1;
        const int t = text_.compare(FoundObject::info(*p).read.keyText, FoundObject::info(*q).read.keyText);
        if (t != 0) return t;
        return tieBreak(p, q);
    } catch (...) {
        // Not 0, because an object whose record cannot be read must not be taken for a duplicate
        // and released.
        return -1;
    }
}

std::unique_ptr<FoundObjectOrder> FoundObjectOrder::forKind(std::int32_t kind, const TextOrder& text) {
    if (kind == 1) return std::make_unique<NearbyDuplicateOrder>(text);
    return std::make_unique<TextDuplicateOrder>(text);
}

void NearbyDuplicateOrder::onEqual(FoundObject& a, FoundObject& b) { uniteFoundBounds(a, b); }

// Reached only when tag and key text agree. Objects farther apart never answer 0, so two distant
// places of the same name both stay, the one nearer to the view center first.
int NearbyDuplicateOrder::tieBreak(FoundObject* p, FoundObject* q) {
    const os::Rect a = foundObjectBounds(FoundObject::info(*p));
    const os::Rect b = foundObjectBounds(FoundObject::info(*q));
    if (foundObjectDistance(a, b) < 200.0f) return 0;
    const os::Point center = mainViewCenter();
    return os::geo::distance(p->position, center) < os::geo::distance(q->position, center) ? -1 : 1;
}

// Different priorities answer 0 at once: of two objects with the same key text and priorities 2
// and 5 the caller keeps the 5, whatever their second texts say. With equal priority only equal
// second texts make a duplicate.
int TextDuplicateOrder::tieBreak(FoundObject* p, FoundObject* q) {
    const ObjectInfo& a = FoundObject::info(*p);
    const ObjectInfo& b = FoundObject::info(*q);
    if (a.read.priority != b.read.priority) return 0;
    return os::String::compare(a.read.detail.secondText, b.read.detail.secondText);
}

// The far side is made by adding width and height to the center. Center (100, 100) and corner (90,
// 80) first give 10 by 20, then the point (110, 120) widens this to (90, 80) to (110, 120). Such
// mirroring needs the low corner, which is the one recenterFoundObject() stores.
os::Rect foundObjectBounds(const ObjectInfo& record) {
    const os::Point c = record.position;
    const os::Point k = record.read.boundsCorner;
    os::Rect r(std::min(c.x, k.x), std::min(c.y, k.y), std::max(c.x, k.x), std::max(c.y, k.y));
    r.extendByPoint(os::Point{clampToInt32Range(static_cast<std::int64_t>(c.x) + r.width()),
                              clampToInt32Range(static_cast<std::int64_t>(c.y) + r.height())});
    return r;
}

float foundObjectDistance(const os::Rect& a, const os::Rect& b) {
    const std::int64_t squared = os::geom::rectSquaredDistance(a, b);
    const std::uint32_t units = os::isqrt64(static_cast<std::uint64_t>(squared));
    // Adding 0.5 and cutting the fraction rounds to whole metres: 199.4 becomes 199 and passes the
    // tie-break's 200 m test, 199.6 becomes 200 and does not.
    const float metres = static_cast<float>(units) * os::geo::metresPerUnit + 0.5f;
    return static_cast<float>(static_cast<std::int64_t>(metres));
}

void recenterFoundObject(FoundObject& object, const os::Rect& rect) {
    // The sums are made in 64 bits, as two large coordinates could overflow 32 before the
    // division.
    object.position =
        os::Point{static_cast<std::int32_t>((static_cast<std::int64_t>(rect.x0) + rect.x1) / 2),
                  static_cast<std::int32_t>((static_cast<std::int64_t>(rect.y0) + rect.y1) / 2)};
    // Changes a copy, since info() returns a const record that may be the shared empty one.
    ObjectInfo copy = FoundObject::info(object);
    copy.position = object.position;
    copy.read.boundsCorner = os::Point{rect.x0, rect.y0};
    FoundObject::setInfo(object, copy);
}

// The union is complete before either object changes, because recentering a alters the bounds read
// from it. Both get the same rectangle, so the survivor has it whichever is dropped.
void uniteFoundBounds(FoundObject& a, FoundObject& b) {
    os::Rect united = foundObjectBounds(FoundObject::info(a));
    united.extendByRect(foundObjectBounds(FoundObject::info(b)));
    recenterFoundObject(a, united);
    recenterFoundObject(b, united);
}

// Without an application or an existing map window the answer is (0, 0), and nearness is measured
// from there.
os::Point mainViewCenter() {
    os::Point center{0, 0};
    app::Application* application = app::Application::instance();
    if (application == nullptr) return center;
    app::MapWindowSeam* window = application->mapWindow();
    if (window == nullptr || !window->exists()) return center;
    window->viewCenter(center.x, center.y);
    return center;
}

SortedFoundObjectStream::SortedFoundObjectStream(std::int32_t kind, const TextOrder& text)
    : order_(FoundObjectOrder::forKind(kind, text)) {}

SortedFoundObjectStream::~SortedFoundObjectStream() = default;

void SortedFoundObjectStream::push(FoundObject* object) {
    objects_.push_back(object);
    cursor_ = 0;
    // An object added after reading began must be sorted in too.
    sorted_ = false;
}

// A bottom-up merge sort that asks only "compare(a, b) < 0".  The orders are
// not strict weak orders (a failed comparison is "before" both ways round,
// and "less than 200 m apart" is not transitive), which the library sorts
// may answer by reading out of bounds; a merge cannot, and it keeps equal
// objects in the order they came.
void SortedFoundObjectStream::sort() {
    const std::size_t n = objects_.size();
    if (n < 2) return;
    scratch_.resize(n);
    std::vector<FoundObject*>* from = &objects_;
    std::vector<FoundObject*>* to = &scratch_;
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            // Both bounds stop at n: with 5 objects and width 1, the last round has lo 4 and mid
            // and hi 5, so the single object is just copied.
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo;
            std::size_t j = mid;
            std::size_t k = lo;
            while (i < mid && j < hi) {
                if (order_->compare((*from)[j], (*from)[i]) < 0) {
                    (*to)[k++] = (*from)[j++];
                } else {
                    (*to)[k++] = (*from)[i++];
                }
            }
            while (i < mid) (*to)[k++] = (*from)[i++];
            while (j < hi) (*to)[k++] = (*from)[j++];
        }
        std::swap(from, to);
    }
    // The vectors trade roles after each pass. Five objects take passes of width 1, 2 and 4, so
    // the result ends in scratch_ and has to be swapped in.
    if (from != &objects_) objects_.swap(scratch_);
}

FoundObject* SortedFoundObjectStream::current() {
    if (!sorted_) {
        // The comparisons swallow every failure, so the sort always ends
        // with each object in the vector once.
        sort();
        sorted_ = true;
        cursor_ = 0;
    }
    // The survivor stays at cursor_ and meets the next neighbour, so a row of duplicates shrinks
    // to one. Adding 1 to the cursor, not subtracting it from size(), keeps an empty vector from
    // wrapping.
    while (cursor_ + 1 < objects_.size() && order_->compare(objects_[cursor_], objects_[cursor_ + 1]) == 0) {
        FoundObject*& first = objects_[cursor_];
        FoundObject*& second = objects_[cursor_ + 1];
        order_->onEqual(*first, *second);
        if (foundPriority(*first) < foundPriority(*second)) std::swap(first, second);
        FoundObject* dropped = objects_[cursor_ + 1];
        // The duplicate leaves the vector as well as going back to the pool:
        // a later push starts reading from the front again and must not meet
        // an object that is no longer ours.
        objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(cursor_ + 1));
        FoundObject::release(dropped);
    }
    return cursor_ < objects_.size() ? objects_[cursor_] : nullptr;
}

FoundObject* SortedFoundObjectStream::next() {
    if (cursor_ >= objects_.size()) return nullptr;
    // On a stream not yet sorted, current() sets cursor_ back to 0, so a first call of next()
    // answers the first object and skips none.
    ++cursor_;
    return current();
}

ConcatFoundObjectStream::ConcatFoundObjectStream() = default;
ConcatFoundObjectStream::~ConcatFoundObjectStream() = default;

void ConcatFoundObjectStream::add(FoundObjectIterator* stream) {
    if (stream != nullptr) streams_.emplace_back(stream);
}

FoundObject* ConcatFoundObjectStream::next() {
    if (streams_.empty()) {
        current_ = nullptr;
        return nullptr;
    }
    if (current_ != nullptr) {
        current_ = streams_.front()->next();
        if (current_ != nullptr) return current_;
    }
    while (!streams_.empty()) {
        // A stream just reached has to give its first object, hence current() and not next(). A
        // finished one answers null and is removed.
        current_ = streams_.front()->current();
        if (current_ != nullptr) return current_;
        streams_.erase(streams_.begin());
    }
    return nullptr;
}

FoundObject* ConcatFoundObjectStream::current() { return current_ != nullptr ? current_ : next(); }

MergedFoundObjectStream::MergedFoundObjectStream(const TextOrder& text, std::int32_t kind)
    : order_(FoundObjectOrder::forKind(kind, text)) {}

MergedFoundObjectStream::~MergedFoundObjectStream() = default;

void MergedFoundObjectStream::add(FoundObjectIterator* stream) {
    if (stream != nullptr) streams_.emplace_back(stream);
}

// True means that the stream ran out and was erased. Later streams then move down one place, and
// the caller has to correct the indices it holds.
bool MergedFoundObjectStream::advance(std::size_t i) {
    if (streams_[i]->next() != nullptr) return false;
    streams_.erase(streams_.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

FoundObject* MergedFoundObjectStream::next() {
    for (;;) {
        if (streams_.empty()) {
            current_ = nullptr;
            return nullptr;
        }
        FoundObject* best = streams_.front()->current();
        if (best == nullptr) {
            streams_.erase(streams_.begin());
            continue;
        }
        std::size_t bestStream = 0;
        std::size_t i = 1;
        while (i < streams_.size()) {
            FoundObject* c = streams_[i]->current();
            if (c == nullptr) {
                streams_.erase(streams_.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            const int r = order_->compare(c, best);
            if (r < 0) {
                best = c;
                bestStream = i;
                ++i;
            } else if (r == 0) {
                order_->onEqual(*c, *best);
                // On equal priority best stays, which comes from the earlier stream.
                if (foundPriority(*best) < foundPriority(*c)) {
                    FoundObject* dropped = best;
                    const std::size_t droppedStream = bestStream;
                    best = c;
                    bestStream = i;
                    // The dropped object's stream lies before i: when it
                    // goes, every later stream moves down one place.
                    if (advance(droppedStream)) {
                        --bestStream;
                        --i;
                    }
                    // Released only after its stream has moved on, since until then that stream's
                    // current() would still hand it out.
                    FoundObject::release(dropped);
                    ++i;
                } else {
                    // Compare the same stream again with its next object;
                    // when it ran out, the stream after it now stands at i.
                    advance(i);
                    FoundObject::release(c);
                }
            } else {
                ++i;
            }
        }
        // The winner's stream moves on now, so that the next call compares its following object;
        // current_ remembers the one handed out.
        advance(bestStream);
        current_ = best;
        return best;
    }
}

FoundObject* MergedFoundObjectStream::current() { return current_ != nullptr ? current_ : next(); }

}  // namespace map
