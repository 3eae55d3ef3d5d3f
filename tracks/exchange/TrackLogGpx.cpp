/*
 * Writes a track log as GPX by passing each step to a record writer. writeHeader creates that
 * writer, so it must run before beginTrack and writePoint, which use it unchecked.
 */
#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "tracks/exchange/Gpx.h"
#include "tracks/exchange/TrackLogWriter.h"

namespace tracks {

GpxTrackLogWriter::GpxTrackLogWriter(const os::String& path) : TrackLogWriter(path) {}

// Closed here because the base destructor runs after record_ is gone.
GpxTrackLogWriter::~GpxTrackLogWriter() { closeFile(); }

void GpxTrackLogWriter::writeHeader(const os::DateTime& time) {
    record_ = std::make_unique<GpxTrackRecordWriter>(writer());
    record_->writeHeader(time);
}

void GpxTrackLogWriter::beginTrack(const os::String& name) { record_->beginTrack(name); }

void GpxTrackLogWriter::writePoint(const app::GpsFix& fix, std::uint32_t) { record_->writePoint(fix); }

void GpxTrackLogWriter::writeEnd() {
    // A header that failed left no document to end.
    if (record_) record_->finish();
}

}  // namespace tracks
