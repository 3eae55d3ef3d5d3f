/*
 * Turns a path into a track reader: the file is opened, a format from the import list claims its
 * stream, and the resulting exchange reader is wrapped in an adapter to the GPS area's interface.
 * A failed open and an unclaimed file both end in null, so callers need one check.
 */
#include "tracks/exchange/TrackFileFormats.h"

#include <utility>

#include "base/files/FileFormat.h"
#include "base/streams/FileStreams.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "tracks/exchange/ExchangeFormats.h"

namespace tracks {

namespace {

// A track file read point by point, every track one after the other.
class ExchangeTrackReader final : public gps::TrackReader {
public:
    explicit ExchangeTrackReader(std::unique_ptr<ExchangeReader> reader) : reader_(std::move(reader)) {}

    bool readFix(app::GpsFix& fix) override { return reader_->readPoint(fix); }
    std::int32_t progressPercent() override { return reader_->progress(100); }
    void rewind() override { reader_->rewind(); }

private:
    std::unique_ptr<ExchangeReader> reader_;
};

}  // namespace

TrackFileFormats& TrackFileFormats::instance() {
    // Built on the first call and kept until the program exits, so a pointer to it stays valid
    // once installed.
    static TrackFileFormats formats;
    return formats;
}

TrackFileFormats::TrackFileFormats() : formats_(makeTrackImportFormats()) {}

std::unique_ptr<gps::TrackReader> TrackFileFormats::open(const os::String& path) {
    std::unique_ptr<os::InputStream> stream;
    try {
        stream = std::make_unique<os::FileInputStream>(path);
    } catch (const os::IOException&) {
        return nullptr;
    }
    // The stream is handed over here; open keeps no hold on the file afterwards.
    std::unique_ptr<ExchangeReader> reader = createReaderFor(*formats_, std::move(stream));
    if (!reader) return nullptr;
    return std::make_unique<ExchangeTrackReader>(std::move(reader));
}

const os::FormatList& TrackFileFormats::formats() { return *formats_; }

}  // namespace tracks
