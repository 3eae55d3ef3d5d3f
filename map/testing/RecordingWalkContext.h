// A frame for the tests of the map object tree walk: it answers the walk's
// questions as a test sets them (pass, label pass, draw state, choice
// switches, governor level, region) and records what the walk asks and hands
// over: the recordings looked up (a leaf whose offset is listed as recorded
// is drawn from there and not decoded), the draw-order keys set, the object
// filter's level selections and the raised areas.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "map/formats/MapDrawParams.h"
#include "map/testing/PlainRenderContext.h"

namespace map::testing {

class RecordingWalkContext : public PlainRenderContext {
public:
    struct RaisedArea {
        std::uint16_t code = 0;
        std::uint8_t height = 0;
        std::vector<os::Point> ring;
        std::uint16_t key = 0;
    };

    // --- set by the test ---
    std::int32_t pass = 2;
    bool label = false;
    bool drawState = true;
    // The view's level zoom and the region the walk tests against (none:
    // everything is partly inside).
    std::uint8_t levelZoom = 0;
    std::optional<os::Rect> region;
    std::uint32_t choice = 0;
    std::int32_t governor = 1;
    bool pointsOnlyPass = false;
    std::int32_t labelClassify = 2;
    // Offsets whose recording the draw state holds.
    std::set<std::uint32_t> recorded;
    // Called with the offset of every recording looked up.
    std::function<void(std::uint32_t)> onLookup;

    // --- recorded ---
    std::vector<std::uint32_t> lookups;
    std::vector<std::uint32_t> recordingsBegun;
    std::uint32_t recordingsEnded = 0;
    std::vector<std::int32_t> selectedMaps;
    std::uint16_t key = 0x1234;
    std::vector<std::uint16_t> keysSet;
    std::vector<RaisedArea> raised;

    std::int32_t stage() const override { return pass; }
    bool labelMode() const override { return label; }
    bool hasDrawState() const override { return drawState; }
    void prepareDrawParams(MapDrawParams& params) override {
        params.level = levelZoom;
        if (region) {
            region_.emplace(*region);
            params.frustum = &*region_;
        }
    }
    std::uint32_t choiceSwitch(std::uint16_t) const override { return choice; }
    bool drawRecorded(std::uint32_t offset, std::int32_t, const os::Point3&) override {
        lookups.push_back(offset);
        if (onLookup) onLookup(offset);
        return recorded.count(offset) != 0;
    }
    void beginRecording(std::uint32_t offset, std::int32_t) override { recordingsBegun.push_back(offset); }
    void endRecording() override { ++recordingsEnded; }
    void filterSelectMap(std::int32_t map) override { selectedMaps.push_back(map); }
    std::int32_t governorLevel() const override { return governor; }
    std::int32_t labelAreaClassify(const os::Rect&) const override { return labelClassify; }
    bool labelPassPointsOnly() const override { return pointsOnlyPass; }
    bool drawOrderKey(std::uint16_t& out) const override {
        if (!drawState) return false;
        out = key;
        return true;
    }
    void setDrawOrderKey(std::uint16_t value) override {
        key = value;
        keysSet.push_back(value);
    }
    void addRaisedArea(std::uint16_t code, std::uint8_t height, const os::Point* points,
                       const std::uint16_t* rings, const std::uint16_t*, const os::Rect&,
                       std::uint16_t drawOrder) override {
        RaisedArea area;
        area.code = code;
        area.height = height;
        area.ring.assign(points, points + (rings ? rings[0] : 0));
        area.key = drawOrder;
        raised.push_back(area);
    }

private:
    std::optional<RectRegion> region_;
};

}  // namespace map::testing
