// A recording frame for the tests of the tree walk's leaves: it answers what
// the leaves ask (pass, label mode, hidden types, draw state, region) as the
// test sets it, and records what they hand over: lines drawn or queued as
// roads, filled and erased areas, labels, raised areas and the meshes of a
// recording mesh store.  Also a text source that names every id "n<id>".
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/text/LocalizedNames.h"
#include "map/decode/RoadLines.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/MapMeshStore.h"
#include "map/formats/decoding/MapNameSource.h"
#include "map/testing/TestMap.h"

namespace map::testing {

// An empty string returns early, so nothing depends on the pointer c_str() gives for it.
inline std::u16string utf16(const os::String& s) {
    return s.isEmpty() ? std::u16string() : std::u16string(s.c_str(), s.length());
}

class NumberedNames final : public MapNameSource {
public:
    bool readNames(std::int32_t, os::LocalizedNames&) override { return false; }
    // Reference 7 reads as "n7" and -1 as "n-1": no reference counts as nameless here, so a caller
    // that should skip a missing name has to do so itself. language may be null.
    void readName(std::int32_t reference, os::String& out, std::uint16_t* language) override {
        const std::string text = "n" + std::to_string(reference);
        // Copying char by char into UTF-16 is enough because the text holds just "n", digits and
        // perhaps a minus sign.
        out = os::String(std::u16string(text.begin(), text.end()).c_str());
        if (language) *language = 1033;
    }
};

// Keeps every mesh begun and finished; refuses what the test lists.
class RecordingMeshStore final : public MapMeshStore {
public:
    // Array sizes are those the caller asked for: normals holds three values and texCoords two for
    // each element requested.
    struct Mesh {
        MeshTypeRecord type;
        std::vector<os::Point3> vertices;
        std::vector<std::uint16_t> indices;
        std::vector<std::int8_t> normals;
        std::vector<std::int32_t> texCoords;
        std::vector<std::uint32_t> colours;
        std::uint32_t indexCount = 0;
        bool walls = false;
    };

    std::uint32_t storeFlags = 0;
    bool texturesWallsAnswer = true;
    bool refuseVertices = false;
    std::vector<Mesh> finished;
    std::uint32_t aborted = 0;

    std::uint32_t flags() const override { return storeFlags; }
    bool texturesWalls(const MeshTypeRecord&) const override { return texturesWallsAnswer; }
    // The handle shows which texture was asked for: number 5 gives 1005. The cast keeps 16 bits,
    // so numbers from 64536 up wrap round to small handles.
    std::uint16_t textureHandle(TinsDataBlock&, std::uint32_t number) override {
        return static_cast<std::uint16_t>(1000 + number);
    }
    // Starts from an empty mesh, so whatever an earlier mesh left in open_ is dropped unless
    // finish() has stored it.
    bool begin(const MeshTypeRecord& type) override {
        open_ = Mesh{};
        open_.type = type;
        return true;
    }
    // Null is how the store refuses a mesh; with refuseVertices set, a test can follow what the
    // caller does after begin() has already succeeded.
    os::Point3* vertices(std::uint32_t n) override {
        return refuseVertices ? nullptr : take(open_.vertices, n);
    }
    std::uint16_t* indices(std::uint32_t n) override { return take(open_.indices, n); }
    std::int8_t* normals(std::uint32_t n) override { return take(open_.normals, 3 * n); }
    std::int32_t* texCoords(std::uint32_t n) override { return take(open_.texCoords, 2 * n); }
    std::uint32_t* colours(std::uint32_t n) override { return take(open_.colours, n); }
    // indexCount is stored beside the index array, which keeps its requested size, so entries past
    // the count may be unused. The mesh is copied, and open_ stays as it is until the next
    // begin().
    void finish(std::uint32_t indexCount) override {
        open_.indexCount = indexCount;
        finished.push_back(open_);
    }
    // Just counts: the open mesh is not added to finished, and the next begin() clears it.
    void abort() override { ++aborted; }
    // Notes that walls were asked for, without keeping the outline or heights and without building
    // any geometry.
    void buildExtrusion(const os::Point3*, std::uint32_t, const std::uint16_t*, std::uint32_t, std::int32_t,
                        std::int32_t) override {
        open_.walls = true;
    }

private:
    template <class T>
    static T* take(std::vector<T>& v, std::uint32_t n) {
        // Each request replaces the array with n zeroed elements, so a second request for the same
        // array loses the first one's data and may leave its pointer dangling.
        v.assign(n, T{});
        // A request for no elements still gets a non-null pointer, since null would read as a
        // refusal. It points at the vector object itself and must not be read or written through.
        return v.empty() ? reinterpret_cast<T*>(&v) : v.data();
    }
    Mesh open_;
};

// The public settings are read at each call, so a test may change them between walks. The records
// pile up over walks, and each list keeps just its own order: whether a fill came before an erase
// cannot be told from them.
class LeafDrawingContext : public RecordingRenderContext {
public:
    struct Line {
        std::uint16_t code = 0;
        std::uint8_t zRow = 0;
        bool oneWay = false;
        std::vector<os::Point> points;
    };
    struct Fill {
        std::uint16_t code = 0;
        std::vector<os::Point> points;
        std::vector<std::uint16_t> rings;
    };
    // One record for four calls, so some fields stay at their defaults: at is set for 'p' and 'o',
    // nameId is -1 for 'p', and flag carries the call's flag for 'a' and showText for 'o'. Of a
    // line's or an area's points, just the number is kept.
    struct Label {
        // 'l' line, 'a' area, 'p' area at a point, 'o' point object.
        char kind = 0;
        std::uint16_t code = 0;
        std::u16string text;
        std::int32_t nameId = -1;
        os::Point3 at{0, 0, 0};
        std::uint32_t count = 0;
        bool flag = false;
    };
    struct Raised {
        std::uint16_t code = 0;
        std::uint8_t height = 0;
    };

    bool labels = false;
    bool drawStateOn = false;
    std::uint32_t stateFlags = 0;
    std::int32_t unit = 0;
    std::int32_t objectUnit = 0;
    // The view's level zoom: the detail a level-of-detail node draws.
    std::uint8_t levelZoom = 0;
    std::set<std::pair<std::uint16_t, std::uint8_t>> hidden;
    // Not owned, like the two type sets below; null means the frame has no mesh store.
    RecordingMeshStore* store = nullptr;
    ObjectTypeSet* drawable = nullptr;
    ObjectTypeSet* named = nullptr;

    std::vector<Line> lines;
    std::vector<Line> roads;
    std::vector<Fill> fills;
    std::vector<std::vector<os::Point>> erased;
    std::vector<Label> queuedLabels;
    std::vector<Raised> raised;
    // Shared by all road lines of the context and not shrunk here, so indices given out earlier
    // stay valid.
    std::vector<os::Point> roadPool;
    std::uint32_t roadPointsGivenBack = 0;

    LeafDrawingContext() {
        view.visible = os::Rect(0, 0, 1 << 20, 1 << 20);
        currentStage = 2;
    }

    bool labelMode() const override { return labels; }
    bool isPointVisible(const os::Point& p) const override { return view.visible.containsPoint(p); }
    os::Rect clipRect() const override { return view.visible; }
    // params receives a pointer to region_, so this context must outlive its use. The region is a
    // copy of the view: after changing view.visible, a test needs this call again before the walk
    // sees the new region.
    void prepareDrawParams(MapDrawParams& params) override {
        region_ = RectRegion(view.visible);
        params.frustum = &region_;
        params.clipRect = view.visible;
        params.heightUnit = unit;
        params.level = levelZoom;
    }
    bool isTypeHidden(std::uint16_t code, std::uint8_t sub) const override {
        return hidden.count({code, sub}) != 0;
    }
    std::int32_t heightUnit() const override { return unit; }
    std::int32_t objectHeightUnit() const override { return objectUnit; }
    bool hasDrawState() const override { return drawStateOn; }
    std::uint32_t drawStateFlags() const override { return stateFlags; }
    // A rectangle wholly inside the view is also reported as kPartly, so callers always take their
    // path for partly visible areas.
    std::int32_t labelAreaClassify(const os::Rect& rect) const override {
        return view.visible.overlaps(rect) ? MapRegion::kPartly : MapRegion::kOutside;
    }
    // Two results: the drawable types are returned and the named ones come back through second.
    // Either may be null.
    ObjectTypeSet* typeSelections(ObjectTypeSet*& second) override {
        second = named;
        return drawable;
    }
    MapMeshStore* meshStore() override { return store; }

    // Returns an index, not a pointer, because a later resize may move the pool: with 10 points in
    // it, a request for 4 returns 10 and leaves 14.
    std::int32_t allocateRoadPoints(std::uint32_t n) override {
        const auto first = static_cast<std::int32_t>(roadPool.size());
        roadPool.resize(roadPool.size() + n);
        return first;
    }
    // The pointer holds until the next allocateRoadPoints() call; a negative index gives null.
    os::Point* roadPoints(std::int32_t first) override {
        return first < 0 ? nullptr : roadPool.data() + first;
    }
    // Adds up what is handed back and leaves the pool alone: keeping 5 of 8 points adds 3.
    void shrinkRoadPoints(std::int32_t, std::uint32_t count, std::uint32_t kept) override {
        roadPointsGivenBack += count - kept;
    }
    // Copies the points as they are now, so later writes to the pool do not change the record.
    // line.first has to be an index into roadPool.
    void queueRoadLine(const QueuedLine& line) override {
        const os::Point* p = roadPool.data() + line.first;
        roads.push_back({line.typeCode, line.zRow, (line.flags & QueuedLine::kOneWayOrSide) != 0,
                         std::vector<os::Point>(p, p + line.count)});
    }
    void drawLine(std::uint16_t code, std::uint8_t zRow, const os::Point* points, std::uint32_t count,
                  bool oneWay) override {
        lines.push_back({code, zRow, oneWay, std::vector<os::Point>(points, points + count)});
    }
    void fillMesh(std::uint16_t code, const os::Point* points, std::uint32_t count, const std::uint16_t*,
                  std::uint32_t, const std::uint16_t* rings) override {
        Fill f{code, std::vector<os::Point>(points, points + count), {}};
        // rings is a list of counts ended by a zero, so {4, 3, 0} records 4 and 3; a null pointer
        // records none.
        for (const std::uint16_t* r = rings; r && *r; ++r) f.rings.push_back(*r);
        fills.push_back(f);
    }
    void eraseArea(const os::Point* points, std::uint32_t count) override {
        erased.emplace_back(points, points + count);
    }
    void queueLineLabel(std::uint16_t code, std::uint8_t, const os::String& text, std::int32_t nameId,
                        const os::Point*, std::uint32_t count, std::uint32_t) override {
        queuedLabels.push_back({'l', code, utf16(text), nameId, {0, 0, 0}, count, false});
    }
    void queueAreaLabel(std::uint16_t code, const os::String& text, std::int32_t nameId, const os::Point*,
                        std::uint32_t count, bool flag) override {
        queuedLabels.push_back({'a', code, utf16(text), nameId, {0, 0, 0}, count, flag});
    }
    void queueAreaLabelAt(const os::Point3& at, const os::String& text, std::uint16_t code) override {
        queuedLabels.push_back({'p', code, utf16(text), -1, at, 1, false});
    }
    // The request's point is planar, so the height is recorded as 0.
    void addPointLabel(const PointLabelRequest& r) override {
        queuedLabels.push_back({'o',
                                r.typeCode,
                                utf16(r.labelText),
                                r.identifier,
                                {r.point.x, r.point.y, 0},
                                1,
                                r.showText != 0});
    }
    // Keeps the type and height; the outline, triangles and box are not recorded.
    void addRaisedArea(std::uint16_t code, std::uint8_t height, const os::Point*, const std::uint16_t*,
                       const std::uint16_t*, const os::Rect&, std::uint16_t) override {
        raised.push_back({code, height});
    }

private:
    // An empty rectangle until prepareDrawParams() sets it from the view.
    RectRegion region_{os::Rect(0, 0, 0, 0)};
};

}  // namespace map::testing
