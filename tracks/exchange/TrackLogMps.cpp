#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/streams/BufferedStreams.h"
#include "tracks/exchange/MapSourceTrackWriter.h"
#include "tracks/exchange/TrackLogWriter.h"

namespace tracks {

MpsTrackLogWriter::MpsTrackLogWriter(const os::String& path) : TrackLogWriter(path) {}

MpsTrackLogWriter::~MpsTrackLogWriter() { closeFile(); }

void MpsTrackLogWriter::writeHeader(const os::DateTime&) {
    // The record writer seeks back into the buffered stream to patch each
    // track's length and count.
    record_ = std::make_unique<MapSourceTrackWriter>(stream());
    record_->writeHeader();
}

void MpsTrackLogWriter::beginTrack(const os::String& name) { record_->beginTrack(name); }

void MpsTrackLogWriter::writePoint(const app::GpsFix& fix, std::uint32_t) { record_->writePoint(fix); }

void MpsTrackLogWriter::writeEnd() {
    if (record_) record_->finish();
}

}  // namespace tracks
