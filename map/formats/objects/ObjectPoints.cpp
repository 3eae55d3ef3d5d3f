#include "map/formats/objects/ObjectPoints.h"

#include <algorithm>
#include <utility>

namespace map {

ObjectPoints::~ObjectPoints() = default;

std::uint32_t ObjectPoints::pointCount() const { return 0; }

std::uint32_t ObjectPoints::copyPoints(os::Point*, std::uint32_t, std::vector<std::uint16_t>*) const {
    return 0;
}

os::Point& ObjectPoints::pointAt(os::Point& out, std::uint32_t) const {
    out = os::Point{};
    return out;
}

os::String& ObjectPoints::textAt(os::String& out, std::uint32_t) const {
    out = os::String();
    return out;
}

namespace {

// Moving out of a vector leaves it empty in every library we build with, but
// callers are promised an empty vector, so say so rather than rely on it.
template <class T>
std::vector<T> takeOver(std::vector<T>& source) {
    std::vector<T> taken;
    taken.swap(source);
    return taken;
}

}  // namespace

ObjectPointList::ObjectPointList(std::vector<os::Point>&& points, std::vector<std::uint16_t>&& partSizes)
    : points_(takeOver(points)), partSizes_(takeOver(partSizes)) {}

ObjectPointList::ObjectPointList(std::vector<os::Point>&& points, std::vector<os::String>&& texts)
    : points_(takeOver(points)), texts_(takeOver(texts)) {
    // A part size is 16 bits wide.  Named points are one part, but a count past
    // 65535 would wrap into a size that no longer adds up to the points, so
    // such a list is cut into full parts and a remainder instead.
    std::size_t left = points_.size();
    do {
        const std::size_t part = std::min<std::size_t>(left, 0xFFFF);
        partSizes_.push_back(static_cast<std::uint16_t>(part));
        left -= part;
    } while (left != 0);
}

ObjectPointList::~ObjectPointList() = default;

std::uint32_t ObjectPointList::pointCount() const { return static_cast<std::uint32_t>(points_.size()); }

std::uint32_t ObjectPointList::copyPoints(os::Point* destination, std::uint32_t maximum,
                                          std::vector<std::uint16_t>* partSizes) const {
    std::uint32_t n = std::min(maximum, pointCount());
    if (destination == nullptr) n = 0;
    std::copy_n(points_.begin(), n, destination);
    if (partSizes != nullptr) *partSizes = partSizes_;
    return n;
}

os::Point& ObjectPointList::pointAt(os::Point& out, std::uint32_t index) const {
    out = index < points_.size() ? points_[index] : os::Point{};
    return out;
}

os::String& ObjectPointList::textAt(os::String& out, std::uint32_t index) const {
    out = index < texts_.size() ? texts_[index] : os::String();
    return out;
}

}  // namespace map
