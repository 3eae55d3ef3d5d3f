#include "map/testing/TestMap.h"

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/text/SearchPattern.h"
#include "map/formats/objects/FoundObject.h"

namespace map::testing {

namespace {

// Answers from the reader fields of the map it refers to, so the map must outlive it.
class TestInfoReader : public MapInfoReader {
public:
    explicit TestInfoReader(TestMap& map) : map_(map) {}
    bool isValid() override { return true; }
    bool fill(std::int32_t flag, MapInfo& out, std::uint32_t requestFlags) override {
        // Recorded before the flag is tested, so refused requests are listed too.
        map_.readerRequests.push_back(requestFlags);
        if (flag != 0) return false;
        if (requestFlags & MapInfo::kBounds) out.bounds = map_.readerBounds;
        if (requestFlags & MapInfo::kLevels) out.levelValue = map_.readerLevel;
        return true;
    }
    float distanceTo(std::int32_t, const os::Point&, float) override { return -1.0f; }

private:
    TestMap& map_;
};

// A list without objects, which lets a test tell an empty result from the null that
// findAddressObjects can also return.
class TestFoundList : public FoundObjectIterator {
public:
    FoundObject* current() override { return nullptr; }
    FoundObject* next() override { return nullptr; }
};

// Keeps the caller's counter at the number of living streams; a null counter turns this off, and a
// counter given must outlive the stream.
class CountedStream : public os::CMemoryInputStream {
public:
    CountedStream(const std::uint8_t* data, std::uint32_t size, int* alive, std::uint64_t claimedSize)
        : os::CMemoryInputStream(data, size), alive_(alive), claimedSize_(claimedSize) {
        if (alive_) ++*alive_;
    }
    ~CountedStream() override {
        if (alive_) --*alive_;
    }
    // Only the reported size changes; the base class was still given the real one. A claim of 0
    // means none.
    std::uint64_t size() override { return claimedSize_ ? claimedSize_ : os::CMemoryInputStream::size(); }

private:
    int* alive_;
    std::uint64_t claimedSize_;
};

}  // namespace

MemorySource::MemorySource(std::vector<std::uint8_t> bytes, int* aliveSources, int* aliveStreams,
                           std::uint64_t claimedSize)
    : bytes_(std::move(bytes)),
      aliveSources_(aliveSources),
      aliveStreams_(aliveStreams),
      claimedSize_(claimedSize) {
    if (aliveSources_) ++*aliveSources_;
}

MemorySource::~MemorySource() {
    if (aliveSources_) --*aliveSources_;
}

// Length 0, or one beyond the end, means the rest: of 10 bytes, offset 4 with length 0 or 20 gives
// 6. An offset equal to the size is accepted and gives an empty stream; a larger one throws.
os::InputStream* MemorySource::openStream(std::uint64_t offset, std::uint32_t length) {
    if (offset > bytes_.size()) throw os::IOException(u"IO Exception", -1);
    const std::uint64_t rest = bytes_.size() - offset;
    const std::uint32_t n = static_cast<std::uint32_t>(length == 0 || length > rest ? rest : length);
    return new CountedStream(bytes_.data() + offset, n, aliveStreams_,
                             offset == 0 && length == 0 ? claimedSize_ : 0);
}

os::StreamSource* MemorySource::clone() {
    // The clone has its own copy of the bytes but shares the counters, so it raises the count of
    // living sources by one.
    return new MemorySource(bytes_, aliveSources_, aliveStreams_, claimedSize_);
}

std::uint64_t MemorySource::size() { return claimedSize_ ? claimedSize_ : bytes_.size(); }

TestMap::TestMap(MapFileLocation& location) : MapWithoutRoadGraph(location) {}

TestMap::~TestMap() {
    if (destroyed) *destroyed = true;
}

bool TestMap::open(std::uint32_t loadFlags) {
    // Noted before the result is returned, so failed opens are listed as well.
    openFlags.push_back(loadFlags);
    return openResult;
}

bool TestMap::load(std::uint32_t) { return true; }

void TestMap::draw(MapRenderContextSeam& context, std::int32_t value) {
    if (log)
        log->push_back("draw stage=" + std::to_string(context.stage()) + " value=" + std::to_string(value));
}

MapInfoReader* TestMap::createInfoReader() { return withInfoReader ? new TestInfoReader(*this) : nullptr; }

FoundObjectIterator* TestMap::findAddressObjects(const MapObject&, const os::SearchPattern& pattern,
                                               CharacterIndex*, std::int32_t query) {
    subObjectQueries.push_back(query);
    // The two lists grow together: entry i of each belongs to the same call.
    subObjectPatternEmpty.push_back(pattern.cellCount() == 0);
    return withSubObjects ? new TestFoundList : nullptr;
}

bool TestMap::hasModelContent() { return modelContent; }
bool TestMap::drawCoverage(MapRenderContextSeam&, std::uint32_t) { return false; }
bool TestMap::isModelLayerHidden() { return modelLayerHidden; }
bool TestMap::hasModelLayer() { return modelLayer; }

void TestMap::drawModels(MapRenderContextSeam& context) {
    if (log) log->push_back(std::string("drawModels dualClip=") + (context.dualClip() ? "1" : "0"));
    // Thrown after logging, so the log shows the call even when it fails.
    if (throwInDrawModels) throw os::IOException(u"IO Exception", -1);
}

void RecordingRenderContext::setStage(std::int32_t stage) {
    currentStage = stage;
    log.push_back("setStage " + std::to_string(stage));
}

void RecordingRenderContext::drawQueuedObjects() { log.push_back("drawQueuedObjects"); }

void RecordingRenderContext::setDualClip(bool on) {
    dualClipOn = on;
    log.push_back(std::string("setDualClip ") + (on ? "1" : "0"));
}

void RecordingRenderContext::fillSurface(std::uint32_t colour) {
    log.push_back("fillSurface " + std::to_string(colour));
}

void RecordingRenderContext::fillPolygon(const os::Point* points, std::uint32_t count, std::uint32_t colour) {
    // Copies the points, so they can be checked after the caller's array is gone; the next polygon
    // replaces them.
    lastPolygon.assign(points, points + count);
    log.push_back("fillPolygon " + std::to_string(count) + " " + std::to_string(colour));
}

}  // namespace map::testing
