// Track logs: a run of fixes written as an exchange file, a MapSource
// document or a GPX 1.0 file.  The trip export saves recorded trips through
// them.  The file comes into being with the first point; a log that never
// received one leaves no file behind.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"

namespace app {
struct GpsFix;
}  // namespace app

namespace os {
class BufferedOutputStream;
class DataWriter;
struct DateTime;
}  // namespace os

namespace tracks {

class GpxTrackRecordWriter;
class MapSourceTrackWriter;

// Names and opens the file on the first point, numbers the tracks inside it
// ("Track 000", "Track 001", ... back to 000 after 999) and hands each point
// to the format.  Opening and writing fail with os::IOException; closing
// never throws.
class TrackLogWriter {
public:
    // An empty path lets the writer choose the file on the first point: the
    // local time of that point "%Y-%m-%d_%H-%M-%S" and the extension, with
    // "_1", "_2", ... behind the time while the name is taken, in the
    // "Tracks" folder of the personal data folder.
    explicit TrackLogWriter(const os::String& path);
    // Only closes the streams: the formats write their end in their own
    // destructors, through closeFile.
    virtual ~TrackLogWriter();
    TrackLogWriter(const TrackLogWriter&) = delete;
    TrackLogWriter& operator=(const TrackLogWriter&) = delete;

    // Opens the file first when it is not open yet.
    void addPoint(const app::GpsFix& fix);
    // Begins the next track; nothing before the file is open.
    void newTrack();

    // The given path, or the chosen one once the file is open.
    const os::String& path() const { return path_; }
    bool isOpen() const { return writer_ != nullptr; }

    // The bytes of the file are flushed out in blocks of this size.
    static constexpr std::uint32_t kBufferSize = 16384;

protected:
    // The format's parts, in the order a file needs them.  time is UTC.
    virtual void writeHeader(const os::DateTime& time) = 0;
    virtual void beginTrack(const os::String& name) = 0;
    // index: the point's place in its track, from 0.
    virtual void writePoint(const app::GpsFix& fix, std::uint32_t index) = 0;
    // The end of the document (open track and segment included).
    virtual void writeEnd() = 0;
    // Without the dot: "gpx", "mps".
    virtual const char16_t* extension() const = 0;

    // Writes the format's end, swallowing os::IOException, closes the file
    // and deletes it when no point was written into it.  Every format's
    // destructor calls it; later calls do nothing.
    void closeFile();

    // Valid while the file is open.
    os::BufferedOutputStream& stream() { return *stream_; }
    os::DataWriter& writer() { return *writer_; }

private:
    void openFile(const app::GpsFix& fix);
    void releaseFile();

    std::unique_ptr<os::BufferedOutputStream> stream_;
    std::unique_ptr<os::DataWriter> writer_;
    std::uint32_t trackPoints_ = 0;
    bool pointWritten_ = false;
    os::String path_;
    std::uint32_t trackCounter_ = 0;
};

// GPX 1.0 track logs; a fix of mode 0 starts a new segment of the track.
class GpxTrackLogWriter final : public TrackLogWriter {
public:
    explicit GpxTrackLogWriter(const os::String& path);
    ~GpxTrackLogWriter() override;

protected:
    void writeHeader(const os::DateTime& time) override;
    void beginTrack(const os::String& name) override;
    void writePoint(const app::GpsFix& fix, std::uint32_t index) override;
    void writeEnd() override;
    const char16_t* extension() const override { return u"gpx"; }

private:
    std::unique_ptr<GpxTrackRecordWriter> record_;
};

// MapSource track logs: one 'T' record per track.
class MpsTrackLogWriter final : public TrackLogWriter {
public:
    explicit MpsTrackLogWriter(const os::String& path);
    ~MpsTrackLogWriter() override;

protected:
    void writeHeader(const os::DateTime& time) override;
    void beginTrack(const os::String& name) override;
    void writePoint(const app::GpsFix& fix, std::uint32_t index) override;
    void writeEnd() override;
    const char16_t* extension() const override { return u"mps"; }

private:
    std::unique_ptr<MapSourceTrackWriter> record_;
};

}  // namespace tracks
