// The point lists that a map attaches to a resolved object for the object
// information screen: the object's shape (points in parts) and its named
// points (one text per point).  Readers see only ObjectPoints, so a map that
// has nothing of the kind can hand out the interface itself and every answer
// is empty.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace map {

class ObjectPoints {
public:
    virtual ~ObjectPoints();

    virtual std::uint32_t pointCount() const;
    // Copies at most maximum points to destination and hands the part sizes
    // to partSizes when it is given; returns the number of points copied
    // (none without a destination).
    virtual std::uint32_t copyPoints(os::Point* destination, std::uint32_t maximum,
                                     std::vector<std::uint16_t>* partSizes) const;
    // Point index, or (0, 0) when there is none.
    virtual os::Point& pointAt(os::Point& out, std::uint32_t index) const;
    // Text of point index, or empty when there is none.
    virtual os::String& textAt(os::String& out, std::uint32_t index) const;

protected:
    ObjectPoints() = default;
    ObjectPoints(const ObjectPoints&) = default;
    ObjectPoints& operator=(const ObjectPoints&) = default;
};

class ObjectPointList : public ObjectPoints {
public:
    // Point data: the shape with the number of points of each of its parts.
    // Both vectors are taken over and the caller's are left empty.
    ObjectPointList(std::vector<os::Point>&& points, std::vector<std::uint16_t>&& partSizes);
    // Named points: one text per point (empty texts included), all in one
    // part.  Both vectors are taken over and the caller's are left empty.
    ObjectPointList(std::vector<os::Point>&& points, std::vector<os::String>&& texts);
    ~ObjectPointList() override;

    ObjectPointList(const ObjectPointList&) = delete;
    ObjectPointList& operator=(const ObjectPointList&) = delete;

    std::uint32_t pointCount() const override;
    std::uint32_t copyPoints(os::Point* destination, std::uint32_t maximum,
                             std::vector<std::uint16_t>* partSizes) const override;
    os::Point& pointAt(os::Point& out, std::uint32_t index) const override;
    os::String& textAt(os::String& out, std::uint32_t index) const override;

    const std::vector<std::uint16_t>& partSizes() const { return partSizes_; }

private:
    std::vector<os::Point> points_;
    std::vector<os::String> texts_;
    std::vector<std::uint16_t> partSizes_;
};

}  // namespace map
