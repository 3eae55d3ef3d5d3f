// A map renderer for the tests: it records every request it is given and
// answers from a fixed list of objects instead of decoding drawing data.
// Describing fills the record of the object asked for, listing gives the
// ids of the objects inside the request's area, and drawing hands each
// object's polygon to the request's sink when the sink accepts its type.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "map/formats/MapPainter.h"
#include "map/formats/objects/SearchItem.h"

namespace map::testing {

// Requests with a style are logged before they are answered, so a call shows the style as it came
// in, even where the answer then overwrites its info. The drawing data is never read. Calls and
// counters pile up until the test clears them.
class RecordingMapPainter : public MapPainter {
public:
    // The id is what requests are matched against and what listings return. It also replaces
    // info.objectId[0] in a description, so a test need not set it there.
    struct Object {
        std::uint32_t id = 0;
        SearchItem info;
        DescribedObjectReferences references;
        // Drawn into the sinks with this type.
        std::vector<os::Point> polygon;
        std::uint16_t polygonType = 0;
        // What a request for the object's points decodes.
        std::vector<os::Point> points;
    };
    enum class What { DrawMap, DrawPlain, DrawAndFinish };
    // For sink, proximity and listing only the presence of the pointer is kept, so a call can be
    // checked after the request's targets are gone.
    struct Call {
        What what = What::DrawMap;
        std::uint8_t mode = 0;
        std::uint8_t tree = 0;
        std::uint32_t requestFlags = 0;
        std::uint32_t objectId = 0;
        os::Point extraPoint{0, 0};
        os::Rect area;
        bool sink = false;
        bool proximity = false;
        bool listing = false;
        std::int32_t value = 0;
        std::uint8_t level = 0;
        std::uint8_t detail = 0;
        std::int32_t levelScale = 0;
        std::int32_t lineWidthFactor = 0;
        std::uint8_t flagByte = 0;
        bool collect = false;
    };

    void drawMap(TinsDataBlock&, DrawStyle& style) override {
        record(What::DrawMap, style);
        run(style);
    }
    // There is no style to copy or answer: apart from its kind, the call keeps its default values.
    void drawPlain(MapRenderContext&, TinsDataBlock&) override {
        Call call;
        call.what = What::DrawPlain;
        calls.push_back(call);
    }
    void drawAndFinish(TinsDataBlock&, DrawStyle& style) override {
        record(What::DrawAndFinish, style);
        run(style);
    }
    // Changes only when a describe request finds its object; after a miss it still gives the
    // references of the earlier one.
    DescribedObjectReferences lastReferences() const override { return last_; }
    bool readObjectCodesChecked(VectorMapBase&, const SearchItem&,
                                std::vector<os::LocalizedNames>&) override {
        ++codeReads;
        return false;
    }
    void contributeAdditionalIndex(VectorMapBase&, TinsDataBlock&, AdditionalIndex&) override {
        ++contributions;
    }

    std::vector<Object> objects;
    std::vector<Call> calls;
    std::uint32_t codeReads = 0;
    std::uint32_t contributions = 0;

private:
    void record(What what, const DrawStyle& style) {
        Call call;
        call.what = what;
        call.mode = style.mode;
        call.tree = style.tree;
        call.requestFlags = style.requestFlags;
        // 0 stands both for a request without info and for one whose info has id 0.
        call.objectId = style.info ? style.info->objectId[0] : 0;
        call.extraPoint = style.extraPoint;
        call.area = style.area;
        call.sink = style.sink != nullptr;
        call.proximity = style.proximity != nullptr;
        call.listing = style.objectIds != nullptr;
        call.value = style.value;
        call.level = style.level;
        call.detail = style.detail;
        call.levelScale = style.levelScale;
        call.lineWidthFactor = style.lineWidthFactor;
        call.flagByte = style.flagByte;
        call.collect = style.collect;
        calls.push_back(call);
    }

    void run(DrawStyle& style) {
        // A describe request naming an id ends inside this branch, found or not. With id 0 or no
        // info it goes on to listing and drawing below.
        if (style.mode == DrawStyle::kDescribe && style.info && style.info->objectId[0] != 0) {
            for (const Object& object : objects) {
                // With duplicate ids the first object in the list wins.
                if (object.id != style.info->objectId[0]) continue;
                last_ = object.references;
                // A points request leaves the info untouched and copies the smaller of the two
                // counts: with room for 4 and 2 points stored, the last two entries keep the
                // caller's values.
                if (style.requestFlags == 0x1000 && style.pointsOut) {
                    for (std::uint32_t i = 0; i < style.pointCount && i < object.points.size(); ++i)
                        style.pointsOut[i] = object.points[i];
                    return;
                }
                // The caller's file name is carried over the assignment, which would otherwise
                // replace it with the test object's.
                os::String fileName = style.info->detail.fileName;
                *style.info = object.info;
                style.info->objectId[0] = object.id;
                style.info->detail.fileName = fileName;
                return;
            }
            return;
        }
        for (const Object& object : objects) {
            // Ids are appended to what the list already holds. The area test looks at the center
            // alone, and a null area or describe mode lets every object through.
            if (style.objectIds && (style.mode == DrawStyle::kDescribe || style.area.isNull() ||
                                    style.area.containsPoint(object.info.center)))
                style.objectIds->push_back(object.id);
            // The sink is asked with the low 8 bits but handed the full type: 0x0105 is asked as
            // 0x05. The request's area does not limit polygons.
            if (style.sink && !object.polygon.empty() &&
                style.sink->wantsKind(static_cast<std::uint8_t>(object.polygonType))) {
                os::Rect bounds;
                os::Rect::boundsOfPoints(bounds, object.polygon.data(),
                                         static_cast<std::uint32_t>(object.polygon.size()));
                style.sink->onArea(object.polygonType, object.polygon.data(),
                                   static_cast<std::uint32_t>(object.polygon.size()), bounds, nullptr);
            }
        }
    }

    DescribedObjectReferences last_;
};

// Installs a renderer while it lives and puts back the one before.
class InstalledMapPainter {
public:
    // The previous renderer is read before install replaces it. The painter is not owned and must
    // outlive this object.
    explicit InstalledMapPainter(MapPainter& painter) : previous_(MapPainter::installed()) {
        MapPainter::install(&painter);
    }
    // Nested installations have to end in reverse order, or an earlier renderer is put back too
    // soon.
    ~InstalledMapPainter() { MapPainter::install(previous_); }
    InstalledMapPainter(const InstalledMapPainter&) = delete;
    InstalledMapPainter& operator=(const InstalledMapPainter&) = delete;

private:
    MapPainter* previous_;
};

}  // namespace map::testing
