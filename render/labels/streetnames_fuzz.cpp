// Road names and street pieces as the map data hands them to the labels:
// every name is cut into its parts, every piece goes into the street chain
// set of its name, and each set is asked for label paths through a few
// rectangles, confined and free.  Names and coordinates are hostile: nothing
// may read or write out of bounds, overflow, or search without end.
//
// Input, little-endian:
//   u16 latitude  (as int16, times 2^15 map units: the view's cosine)
//   u16 tolerance (map units of simplification)
//   u16 wanted    (times 16: the length a path search tries to reach)
//   then records until the input ends:
//     u8 name length n, n x u16 characters,
//     u8 point count (low 7 bits; bit 7: a height per point),
//     u8 piece key, u8 element key,
//     per point i32 x, i32 y and, with heights, i16 z.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "render/labels/RoadNameParts.h"
#include "render/labels/StreetChains.h"

namespace {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

    bool has(std::size_t n) const { return static_cast<std::size_t>(end_ - p_) >= n; }
    std::uint8_t u8() { return *p_++; }
    std::uint16_t u16() {
        const std::uint16_t v = static_cast<std::uint16_t>(p_[0] | (p_[1] << 8));
        p_ += 2;
        return v;
    }
    std::int32_t i32() {
        const std::uint32_t v = std::uint32_t{p_[0]} | (std::uint32_t{p_[1]} << 8) |
                                (std::uint32_t{p_[2]} << 16) | (std::uint32_t{p_[3]} << 24);
        p_ += 4;
        return static_cast<std::int32_t>(v);
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

class FuzzTile : public render::StreetPathTile {
public:
    explicit FuzzTile(bool confined) : confined_(confined) {}
    bool confined() const override { return confined_; }
    render::PathPoint mapToPixelZ(const os::Point3& p) const override { return {p.x, p.y, p.z}; }

private:
    bool confined_;
};

// Every part of the name: each read must move on or find the name ended.
void readParts(const std::vector<char16_t>& name) {
    const char16_t* cursor = name.data();
    const char16_t* end = name.data() + name.size();
    char16_t buffer[render::kNamePartCapacity + 1];
    buffer[render::kNamePartCapacity] = u'#';
    while (!render::nameEnded(cursor, end)) {
        const char16_t* before = cursor;
        const render::NamePart part =
            render::nextNamePart(cursor, end, buffer, buffer + render::kNamePartCapacity);
        if (cursor == before || cursor > end || part.length >= render::kNamePartCapacity ||
            buffer[render::kNamePartCapacity] != u'#' || buffer[part.length] != 0)
            std::abort();
    }
    render::RoadNameParts parts;
    render::splitRoadName(name.data(), static_cast<std::uint32_t>(name.size()), parts);
    const os::String* texts[] = {&parts.prefix, &parts.main, &parts.suffix, &parts.numbers[0],
                                 &parts.numbers[1]};
    for (const os::String* text : texts) {
        if (text->length() >= render::kNamePartCapacity) std::abort();
    }
    if (parts.numberCount < 0 || parts.numberCount > 2) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    if (!in.has(6)) return 0;
    const std::int32_t latitude = static_cast<std::int16_t>(in.u16()) * 0x8000;
    const std::int32_t tolerance = in.u16();
    const std::int32_t wanted = in.u16() * 16;

    render::StreetRegistry registry;
    registry.setFrame(tolerance, os::fixedCos(latitude));
    std::vector<os::String> names;
    os::Rect bounds;
    std::vector<os::Point> points;
    std::vector<os::Point3> points3;
    while (in.has(1)) {
        const std::uint8_t length = in.u8();
        if (!in.has(std::size_t{length} * 2 + 3)) break;
        std::vector<char16_t> name;
        for (std::uint8_t i = 0; i < length; ++i) name.push_back(static_cast<char16_t>(in.u16()));
        readParts(name);
        const std::uint8_t shape = in.u8();
        const std::uint32_t count = shape & 0x7Fu;
        const bool heights = (shape & 0x80u) != 0;
        const std::int32_t pieceKey = in.u8();
        const std::int32_t elementKey = in.u8();
        if (!in.has(std::size_t{count} * (heights ? 10 : 8))) break;
        points.clear();
        points3.clear();
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::int32_t x = in.i32();
            const std::int32_t y = in.i32();
            const std::int32_t z = heights ? static_cast<std::int16_t>(in.u16()) : 0;
            points.push_back({x, y});
            points3.push_back({x, y, z});
            bounds.extendByPoint({x, y});
        }
        // Names are what the map gives: stopped at their first 0.
        std::uint32_t textLength = 0;
        while (textLength < name.size() && name[textLength] != 0) ++textLength;
        const os::String text(name.data(), textLength);
        render::StreetChainSet* set =
            heights
                ? registry.addPieceWithHeights(points3.data(), count, static_cast<std::int32_t>(names.size()),
                                               text, pieceKey, elementKey)
                : registry.addPiece(points.data(), count, static_cast<std::int32_t>(names.size()), text,
                                    pieceKey, elementKey);
        if (set != nullptr) names.push_back(text);
    }
    if (names.empty()) return 0;

    // The whole extent, its four quarters and a point.
    const std::int64_t midX = (std::int64_t{bounds.x0} + bounds.x1) / 2;
    const std::int64_t midY = (std::int64_t{bounds.y0} + bounds.y1) / 2;
    const auto mx = static_cast<std::int32_t>(midX);
    const auto my = static_cast<std::int32_t>(midY);
    const os::Rect rects[] = {bounds,
                              {bounds.x0, bounds.y0, mx, my},
                              {mx, bounds.y0, bounds.x1, my},
                              {bounds.x0, my, mx, bounds.y1},
                              {mx, my, bounds.x1, bounds.y1},
                              {mx, my, mx, my}};
    const FuzzTile confined(true);
    const FuzzTile free(false);
    render::Path path;
    for (const os::String& name : names) {
        render::StreetChainSet* set = registry.find(name);
        if (set == nullptr) std::abort();
        for (const os::Rect& rect : rects) {
            registry.pathFor(rect, set, wanted, path, confined);
            registry.pathFor(rect, set, wanted, path, free);
        }
    }
    static_cast<void>(registry.byteSize());
    registry.clear();
    return 0;
}
