// Doubles of the parts a render context calls that later subsystems build:
// a label layout whose answers are plain fields and which logs the calls it
// gets, and a 3D draw state that does the same.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/context/LabelLayout.h"
#include "render/context/MapDrawState.h"

namespace render {

namespace testing {

// Apart from collectWeatherPlaces, the queries leave no entry in calls. The frame, drawing,
// queueing and pinning calls add their name and drop their arguments, so a test can check which
// calls came and in what order, but not what they carried.
class RecordingLabelLayout : public LabelLayout {
public:
    os::Rect decodeArea() const override { return area; }
    bool areaHoldsPoint(const os::Point& p) const override { return area.containsPoint(p); }
    bool areaOverlaps(const os::Rect& r) const override { return area.overlaps(r); }
    void beginCollect() override { log("beginCollect"); }
    // The flag is folded into the entry, so the log alone tells a pass over dirty tiles from a
    // full one.
    void endCollect(bool dirtyOnly) override { log(dirtyOnly ? "endCollect dirty" : "endCollect"); }
    bool hasMissingTiles() const override { return missingTiles; }
    bool hasDirtyTiles() const override { return dirtyTiles; }
    // Hands out the whole decode area as one rectangle, whatever dirtyTiles says; the two are set
    // independently.
    void dirtyTileRects(os::Vector<os::Rect>& out) const override { out.pushBack(area); }
    // Adds up the number of rectangles over all calls and drops their positions: a call with three
    // and one with two leave dirtyMarked at 5.
    void markDirty(const os::Vector<os::Rect>& rects) override { dirtyMarked += rects.size(); }
    // The result encodes the arguments, so a caller that passes it on shows how it asked: 10 for
    // neither flag, 11 for force, 12 for limitByTime, 13 for both.
    std::int32_t computeDecodeArea(MapRenderContext&, bool limitByTime, bool force) override {
        return (limitByTime ? 2 : 0) + (force ? 1 : 0) + 10;
    }
    std::int32_t areaClassify(const os::Rect&) const override { return classification; }
    void beginFrame(MapRenderContext&) override { log("beginFrame"); }
    void updateVisibility(MapRenderContext&) override { log("updateVisibility"); }
    void reset() override { log("reset"); }
    void drawPending(MapRenderContext&) override { log("drawPending"); }
    void drawTextLabels(MapRenderContext&) override { log("drawTextLabels"); }
    void draw(MapRenderContext&) override { log("draw"); }
    void queueTextLabel(const os::Point&, const os::String&) override { log("queueTextLabel"); }
    void collectIconPoints(os::Vector<os::Point>& out) const override { out.pushBack(os::Point{1, 2}); }
    void collectWeatherPlaces(os::Vector<WeatherPlace>& out) const override {
        // This query is logged although it is const, which is why calls is mutable.
        log("collectWeatherPlaces");
        for (const WeatherPlace& place : places) (void)out.pushBack(place);
    }
    void detach() override { log("detach"); }
    void addLineObstacle(const os::Point*, std::uint32_t, std::int32_t, std::int32_t) override {
        log("addLineObstacle");
    }
    void queueAreaLabel(MapRenderContext&, std::uint16_t, const os::String&, std::int32_t, const os::Point*,
                        std::uint32_t, bool) override {
        log("queueAreaLabel");
    }
    void queueAreaPointLabel(MapRenderContext&, std::uint16_t, const os::String&,
                             const os::Point3&) override {
        log("queueAreaPointLabel");
    }
    void queueLineLabel(MapRenderContext&, std::uint16_t, std::int32_t, const os::String&, std::int32_t,
                        const os::Point*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) override {
        log("queueLineLabel");
    }
    void queueLineLabel3D(MapRenderContext&, std::uint16_t, std::int32_t, const os::String&, std::int32_t,
                          const os::Point3*, std::uint32_t, std::int32_t, std::int32_t,
                          std::int32_t) override {
        log("queueLineLabel3D");
    }
    void queuePointLabel(MapRenderContext&, std::uint16_t, const LabelStyle&,
                         const map::PointLabelRequest&) override {
        log("queuePointLabel");
    }
    // Answers only for a label that addPinned has marked (or whose flag the test set) and while
    // pinnedRect is not empty. On false, out keeps what the caller had in it. Labels are not told
    // apart: two pinned labels get the same rectangle.
    bool pinnedScreenRect(const PinnedLabel& label, os::Rect& out) const override {
        if (!label.pinned || pinnedRect.isEmpty()) return false;
        out = pinnedRect;
        return true;
    }
    void addPinned(PinnedLabel& label) override {
        // The mark goes on the caller's label, and pinnedScreenRect reads it there later.
        // removePinned takes a const label and just logs, so the mark outlasts it.
        label.pinned = true;
        log("addPinned");
    }
    void removePinned(const PinnedLabel&) override { log("removePinned"); }
    bool pinnedAt(const os::Rect& square, std::uint16_t& type, os::Point& point,
                  std::uint8_t& flag) const override {
        // The outputs are written on a hit only; after false the caller's type, point and flag are
        // unchanged.
        if (!pinnedRect.overlapsPixels(square)) return false;
        type = pinnedType;
        point = pinnedPoint;
        // No field stands behind this value: a hit reports 9, which lets a test see that the flag
        // was carried through.
        flag = 9;
        return true;
    }

    // Map units the label pass decodes.
    os::Rect area{0, 0, 0, 0};
    bool missingTiles = false;
    bool dirtyTiles = false;
    // Returned by areaClassify for whatever rectangle is asked about, so the test picks the class
    // instead of arranging geometry.
    std::int32_t classification = 0;
    std::uint32_t dirtyMarked = 0;
    // The pixels of the pinned label the layout shows, and what pinnedAt
    // answers there.
    os::Rect pinnedRect{0, 0, 0, 0};
    std::uint16_t pinnedType = 0;
    os::Point pinnedPoint{0, 0};
    // What collectWeatherPlaces hands out.
    std::vector<WeatherPlace> places;
    mutable std::vector<std::string> calls;

private:
    void log(const char* call) const { calls.emplace_back(call); }
};

// Unlike the layout double, the log here keeps the arguments of drawBatches and endFrame as text,
// for example "drawBatches 2". Reading or selecting the key, the scene flag and the flag word
// leaves no entry.
class RecordingDrawState : public MapDrawState {
public:
    void clearBatches() override { calls.emplace_back("clearBatches"); }
    void beginFrame(MapRenderContext& ctx) override {
        // Borrowed, not owned. It stays set through endFrame until detachContext clears it, so a
        // test can check that the context let go.
        context = &ctx;
        calls.emplace_back("beginFrame");
    }
    void detachContext() override {
        context = nullptr;
        calls.emplace_back("detachContext");
    }
    std::uint32_t currentKey() const override { return key; }
    void selectKey(std::uint32_t k) override { key = k; }
    bool hasActiveScene() const override { return activeScene; }
    void setupScene() override { calls.emplace_back("setupScene"); }
    std::int32_t drawBatches(std::int32_t mode) override {
        // Logged before the throw, so the failing pass still shows in calls.
        calls.emplace_back("drawBatches " + std::to_string(mode));
        // A plain int, not a std::exception: a handler for std::exception lets it pass, and only
        // one for int or a catch-all stops it.
        if (throwInDraw) throw std::int32_t{7};
        return batchResult;
    }
    void endFrame(std::int32_t result) override { calls.emplace_back("endFrame " + std::to_string(result)); }
    std::uint32_t flags() const override { return flagWord; }

    MapRenderContext* context = nullptr;
    std::uint32_t key = 0;
    bool activeScene = false;
    bool throwInDraw = false;
    // What a drawBatches that does not throw returns. A caller that hands it on to endFrame leaves
    // "endFrame 5" in the log with the default.
    std::int32_t batchResult = 5;
    std::uint32_t flagWord = 0;
    std::vector<std::string> calls;
};

}  // namespace testing

}  // namespace render
