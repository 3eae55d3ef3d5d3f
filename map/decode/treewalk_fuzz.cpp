// The drawing data of 3D model maps comes from map files: whatever its bytes,
// every walk of the map painter over it (a frame's passes, the label pass, a
// search over a range of levels, a sink, a visitor of group objects,
// identifying what the search found and reading its points again, listing)
// must finish with "IO Exception" or without error, never with a
// read or write outside a buffer, an endless walk or a huge allocation.
//
// Input: one byte, then the TINS data.
//   byte 0  bits 0-4 the view's level zoom (and the top of the search
//           range), bits 5-7 the name id width (8 + value)
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/collections/Vector.h"
#include "base/system/Exception.h"
#include "map/decode/MapPainter.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/MapObjectSink.h"
#include "map/formats/decoding/MapNameSource.h"
#include "map/formats/decoding/TinsData.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/PlainRenderContext.h"

namespace {

constexpr std::size_t kHeader = 1;
// Identified objects of one input: enough to reach each leaf kind.
constexpr std::size_t kMostIdentified = 8;

// A frame over the whole plane whose pass and label pass the target sets.
class Frame : public map::testing::PlainRenderContext {
public:
    Frame() { view.visible = os::Rect(INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2); }
    std::int32_t stage() const override { return pass; }
    bool labelMode() const override { return label; }
    bool isDrawing() const override { return true; }
    os::Rect clipRect() const override { return view.visible; }
    void prepareDrawParams(map::MapDrawParams& params) override {
        params.level = zoom;
        params.frustum = &region;
    }

    std::int32_t pass = 2;
    bool label = false;
    std::uint8_t zoom = 0;
    map::RectRegion region{os::Rect(INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2)};
};

// Takes every object it is offered.
class TakeAll : public map::MapObjectSink {
public:
    std::int32_t chooseLevel() override { return -1; }
    bool wantsKind(std::uint8_t) override { return true; }
};

// Every name reads as "x": searches find only objects of a map with names.
class AnyNames : public map::MapNameSource {
public:
    bool readNames(std::int32_t, os::LocalizedNames&) override { return false; }
    void readName(std::int32_t, os::String& out, std::uint16_t*) override { out = os::String(u"x"); }
};

// Takes every group object it is offered.
class VisitAll : public map::MapObjectVisitor {
public:
    void addLine(std::uint16_t, std::uint8_t, bool, const os::Point*, std::uint32_t, std::uint32_t) override {
    }
    bool accepts(std::uint8_t) override { return true; }
    void addMesh(std::uint16_t, const os::Point*, std::uint32_t, const os::Rect&,
                 const map::TriangleRecord&) override {}
};

template <class F>
void guarded(F&& walk) {
    try {
        walk();
    } catch (const os::IOException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    const std::uint8_t zoom = data[0] & 0x1F;
    map::TinsDataBlock block(new map::testing::BorrowedSource(data + kHeader, size - kHeader),
                             os::String(u"fuzz.y3d"), 0, nullptr);
    map::TinsHeaderBlock header;
    try {
        if (!block.readHeader(&header, nullptr) || !block.loadTables(false)) return 0;
    } catch (const os::IOException&) {
        return 0;
    }
    AnyNames names;
    block.setTextSource(&names, 8u + (data[0] >> 5));
    map::MapPainter painter;

    Frame frame;
    frame.zoom = zoom;
    for (std::int32_t pass : {2, 1, 0}) {
        frame.pass = pass;
        guarded([&] { painter.drawInContext(frame, block); });
    }
    frame.label = true;
    guarded([&] { painter.drawInContext(frame, block); });
    // The same frame again, over what the first one cached.
    frame.label = false;
    frame.pass = 2;
    guarded([&] { painter.drawInContext(frame, block); });

    std::vector<std::uint32_t> found;
    map::MapDrawParams search;
    search.data = &block;
    search.visibilityMode = map::MapDrawParams::kNoCulling;
    search.results = &found;
    search.searchDetailLow = 0;
    search.searchDetailHigh = zoom;
    guarded([&] { painter.draw(search); });

    TakeAll sink;
    for (std::uint8_t tree : {0, 1}) {
        map::MapDrawParams visit;
        visit.data = &block;
        visit.visibilityMode = map::MapDrawParams::kNoCulling;
        visit.sink = &sink;
        visit.alternateTree = tree;
        guarded([&] { painter.draw(visit); });
    }
    VisitAll visitor;
    map::MapDrawParams groups;
    groups.data = &block;
    groups.visibilityMode = map::MapDrawParams::kNoCulling;
    groups.visitor = &visitor;
    groups.level = zoom;
    guarded([&] { painter.draw(groups); });

    for (std::size_t i = 0; i < found.size() && i < kMostIdentified; ++i) {
        map::ObjectInfo item;
        item.objectRef[2] = found[i];
        map::DrawStyle style;
        style.data = &block;
        style.mode = map::DrawStyle::kDescribe;
        style.info = &item;
        style.requestFlags = 0x2 | 0x80 | 0x100 | 0x400 | 0x1000;
        guarded([&] { painter.drawMap(block, style); });
        std::vector<os::Point> points(16);
        style.pointsOut = points.data();
        style.pointCount = 16;
        style.requestFlags = 0x1000;
        guarded([&] { painter.drawMap(block, style); });
        // Leaf offsets read as group addresses too: whatever lies there.
        os::Vector<std::uint16_t> parts;
        map::MapDrawParams again;
        again.data = &block;
        guarded([&] { painter.fetchObjectPoints(found[i], again, points.data(), 16, parts, 0); });
    }
    return 0;
}
