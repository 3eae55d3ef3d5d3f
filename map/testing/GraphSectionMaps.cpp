#include "map/testing/GraphSectionMaps.h"

#include "base/streams/Stream.h"

namespace map::testing {

GraphSectionFiles::GraphSectionFiles(writer::WrittenRoadGraph written, MapStrings* texts)
    : written_(std::move(written)), source_(written_.bytes.data(), written_.bytes.size()) {
    const std::unique_ptr<os::InputStream> header(source_.openStream(written_.headerOffset, 0));
    data_ = std::make_unique<RoadGraphData>(*header, source_, written_.headerOffset, false);
    data_->ensureTables(source_);
    streams_ = new GraphStreamSet(source_);
    context_ = os::RefPtr<MapSectionContext>::adopt(new MapSectionContext(texts, 0));
}

GraphSectionFiles::~GraphSectionFiles() {
    if (streams_) streams_->release();
}

}  // namespace map::testing
