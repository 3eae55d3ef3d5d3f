/*
 * Collects outline geometry in shared arrays and replays it as GL calls. Points of both strip
 * kinds go into one vertex array; segment strips also add 16-bit indices into it, and each head
 * records where its run starts and how long it is. Geometry goes to the last head alone, so calls
 * come as begin, add, end, with draw before clear. Once the overflow flag is set, the begin and
 * add calls do nothing until clear, while draw still shows what was taken before.
 */
#include "render/context/StripBuilder.h"

#include "graphics/display/gl/GLFunctionTable.h"
#include "render/context/RenderCounters.h"

namespace render {

namespace {

constexpr graphics::GLenum kStripLineLoop = 0x0002;

// Room for n elements, grown by half at least so that strips added one by
// one do not copy the array each time.
template <class T>
bool stripReserve(os::Vector<T>& v, std::uint32_t n) {
    if (v.capacity() >= n) return true;
    const std::uint32_t grown = v.capacity() + v.capacity() / 2;
    // With a capacity of 100 and n = 102 this reserves 150; a first request for 2 gets 16.
    return v.reserve(n > grown ? (n < 16 ? 16 : n) : grown);
}

}  // namespace

void StripBuilder::beginStrip(graphics::Color colour, bool pointStrip) {
    if (overflow_ != 0) return;
    if (!pointStrip && !heads_.isEmpty()) {
        const Head& last = heads_.back();
        if (last.kind == 0 && last.colour == colour) return;
    }
    Head head;
    head.colour = colour;
    head.first = static_cast<std::int32_t>(pointStrip ? points_.size() : indices_.size());
    head.kind = pointStrip ? 1 : 0;
    // A strip that cannot be had is a full builder.
    if (!heads_.pushBack(head)) overflow_ = 1;
}

void StripBuilder::addSegment(const os::Point3& p, const os::Point3& q) {
    if (overflow_ != 0 || heads_.isEmpty() || heads_.back().kind != 0) return;
    const std::uint32_t base = points_.size();
    // Both arrays get their room before either is written, so a failure leaves no points without
    // indices. The limit also keeps base + 1 at 0xFFFD or below, which fits the 16-bit cast.
    if (base + 2 > kMaxPoints || !stripReserve(points_, base + 2) ||
        !stripReserve(indices_, indices_.size() + 2)) {
        overflow_ = 1;
        return;
    }
    points_.pushBack(p);
    points_.pushBack(q);
    indices_.pushBack(static_cast<std::uint16_t>(base));
    indices_.pushBack(static_cast<std::uint16_t>(base + 1));
    heads_.back().count += 2;
}

void StripBuilder::addPoints(const os::Point3* points, std::uint32_t n) {
    if (overflow_ != 0 || heads_.isEmpty() || heads_.back().kind != 1) return;
    const std::uint32_t base = points_.size();
    // Subtracting base from the limit, rather than adding n to base, keeps a huge n from wrapping
    // round.
    if (n > kMaxPoints - base || !stripReserve(points_, base + n) || !points_.resize(base + n)) {
        overflow_ = 1;
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) points_[base + i] = points[i];
    heads_.back().count += static_cast<std::int32_t>(n);
}

void StripBuilder::endStrip() {
    if (!heads_.isEmpty() && heads_.back().count == 0) heads_.resize(heads_.size() - 1);
}

void StripBuilder::clear() {
    heads_.resize(0);
    points_.resize(0);
    indices_.resize(0);
    overflow_ = 0;
}

void StripBuilder::draw(const graphics::GLFunctionTable& gl) const {
    if (heads_.isEmpty()) return;
    gl.glVertexPointer(3, graphics::gl::kFixed, 0, points_.data());
    for (const Head& head : heads_) {
        // A channel of 255 becomes 65280, just under the 65536 that is 1.0 in GL's 16.16 fixed
        // point.
        gl.glColor4x(static_cast<graphics::GLfixed>(graphics::color::red(head.colour) << 8),
                     static_cast<graphics::GLfixed>(graphics::color::green(head.colour) << 8),
                     static_cast<graphics::GLfixed>(graphics::color::blue(head.colour) << 8),
                     static_cast<graphics::GLfixed>(graphics::color::alpha(head.colour) << 8));
        if (head.kind == 1)
            gl.glDrawArrays(kStripLineLoop, head.first, head.count);
        else
            gl.glDrawElements(graphics::gl::kLines, head.count, graphics::gl::kUnsignedShort,
                              indices_.data() + head.first);
        RenderCounters::add(RenderCounters::kStripSegments, static_cast<std::uint32_t>(head.count));
    }
}

}  // namespace render
