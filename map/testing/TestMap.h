// A small map for tests of the Map base and of the registry: it answers the
// operations that the base leaves open (as a map without a road graph),
// lets a test choose what the layer queries say, and records what is asked
// of it.  Beside it a render context that records every call in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/streams/StreamSource.h"
#include "graphics/testing/FlatViewport.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/MapWithoutRoadGraph.h"

namespace map::testing {

class TestMap : public MapWithoutRoadGraph {
public:
    explicit TestMap(MapFileLocation& location);
    // For locations built in place, whose cleared source field nobody reads.
    explicit TestMap(MapFileLocation&& location) : TestMap(location) {}
    ~TestMap() override;

    // What the map's open answers; the flags it was opened with.
    bool openResult = true;
    std::vector<std::uint32_t> openFlags;
    // Layer answers.
    bool modelLayer = false;
    bool modelLayerHidden = false;
    bool modelContent = false;
    // When set, drawModels throws os::IOException after recording.
    bool throwInDrawModels = false;
    // createInfoReader answers a reader filling these when set.
    bool withInfoReader = false;
    os::Rect readerBounds;
    std::uint16_t readerLevel = 0;
    std::vector<std::uint32_t> readerRequests;
    // findAddressObjects answers a list when set; the queries it was asked.
    bool withSubObjects = false;
    std::vector<std::int32_t> subObjectQueries;
    std::vector<bool> subObjectPatternEmpty;
    // Set to true when the map is destroyed.
    bool* destroyed = nullptr;

    void setMapBounds(const os::Rect& bounds) { setBounds(bounds); }
    os::InputStream* mapStream() const { return stream(); }
    os::StreamSource* mapSource() const { return streamSource(); }

    bool open(std::uint32_t loadFlags) override;
    bool load(std::uint32_t loadFlags) override;
    void draw(MapRenderContextSeam& context, std::int32_t value) override;
    MapInfoReader* createInfoReader() override;
    FoundObjectIterator* findAddressObjects(const MapObject& object, const os::SearchPattern& pattern,
                                          CharacterIndex* hints, std::int32_t query) override;
    bool hasModelContent() override;
    bool drawCoverage(MapRenderContextSeam& context, std::uint32_t colour) override;
    bool isModelLayerHidden() override;
    bool hasModelLayer() override;
    void drawModels(MapRenderContextSeam& context) override;

    // Every draw and drawModels call, as text: "draw stage=2 value=7",
    // "drawModels dualClip=0".  Shared with the render context's log when
    // one is attached.
    std::vector<std::string>* log = nullptr;
};

// A stream source over bytes in memory that counts itself and the streams
// it handed out while they live.  size may claim more than the bytes hold
// (the streams then say so too), for sizes beyond 4 GiB.
class MemorySource : public os::StreamSource {
public:
    MemorySource(std::vector<std::uint8_t> bytes, int* aliveSources = nullptr, int* aliveStreams = nullptr,
                 std::uint64_t claimedSize = 0);
    ~MemorySource() override;
    os::InputStream* openStream(std::uint64_t offset, std::uint32_t length) override;
    os::StreamSource* clone() override;
    std::uint64_t size() override;
    const os::String& name() const override { return name_; }

private:
    std::vector<std::uint8_t> bytes_;
    int* aliveSources_;
    int* aliveStreams_;
    std::uint64_t claimedSize_;
    os::String name_{u"\\memory"};
};

// A flat viewport that shows the map rectangle a test sets.
class RectViewport : public graphics::testing::FlatViewport {
public:
    os::Rect visible{0, 0, 100, 100};
    os::Rect visibleMapRect() const override { return visible; }
};

// Records each call, in order, into a log of texts; visibility questions
// (asked per index node) are counted, not logged, and answered by the
// viewport's visible rectangle.
class RecordingRenderContext : public MapRenderContextSeam {
public:
    std::vector<std::string> log;
    std::int32_t currentStage = -1;
    bool dualClipOn = false;
    RectViewport view;
    std::uint32_t background = 0xFF336699u;
    std::vector<os::Point> lastPolygon;
    // The frame's painter, when a test gives one.
    graphics::Painter* target = nullptr;

    std::int32_t stage() const override { return currentStage; }
    void setStage(std::int32_t stage) override;
    void drawQueuedObjects() override;
    bool dualClip() const override { return dualClipOn; }
    void setDualClip(bool on) override;
    const graphics::MapViewportSeam& viewport() const override { return view; }
    std::uint32_t backgroundColour() const override { return background; }
    void fillSurface(std::uint32_t colour) override;
    void fillPolygon(const os::Point* points, std::uint32_t count, std::uint32_t colour) override;
    graphics::Painter* painter() override { return target; }
    bool isRectVisible(const os::Rect& rect) const override {
        ++visibilityQuestions;
        return view.visible.overlaps(rect);
    }

    mutable std::uint32_t visibilityQuestions = 0;
};

}  // namespace map::testing
