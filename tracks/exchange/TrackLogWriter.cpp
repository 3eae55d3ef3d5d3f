/*
 * Carries a track log from its first point to its end: that point opens the file, writes the
 * header and begins a track, later points go straight to the format, and closing writes the
 * format's end. Everything hangs on writer_, which is set only while a file is open. A format has
 * to call closeFile from its own destructor, since its writeEnd can no longer be reached once the
 * base destructor runs.
 */
#include "tracks/exchange/TrackLogWriter.h"

#include "app/content/ContentFolders.h"
#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/DataWriter.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"

namespace tracks {

namespace {

constexpr std::uint32_t kLastTrackNumber = 999;

// The folder of the logs that are named by the writer itself.
os::Path trackLogFolder() {
    const os::Path folder = app::ContentFolders::dataFolder().join(os::String(u"Tracks"));
    if (!os::File::exists(folder)) os::File::createDirectory(folder, true);
    return folder;
}

// "<time>.<ext>", else the first free "<time>_<n>.<ext>".
os::Path freeLogPath(const os::DateTime& local, const char16_t* extension) {
    const os::Path folder = trackLogFolder();
    const os::String time = local.format(u"%Y-%m-%d_%H-%M-%S");
    os::Path path = folder.join(os::String::format(u"%ls.%ls", time, extension));
    // With 2024-05-07_13-20-30.gpx and 2024-05-07_13-20-30_1.gpx present, the loop stops at _2.
    for (std::int32_t n = 1; os::File::exists(path); ++n) {
        path = folder.join(os::String::format(u"%ls_%d.%ls", time, n, extension));
    }
    return path;
}

}  // namespace

TrackLogWriter::TrackLogWriter(const os::String& path) : path_(path) {}

TrackLogWriter::~TrackLogWriter() {
    // A format's destructor has closed the file already; this only keeps the
    // streams from outliving the writer should one not have.
    releaseFile();
}

void TrackLogWriter::addPoint(const app::GpsFix& fix) {
    if (!isOpen()) openFile(fix);
    // Taken after openFile, whose newTrack sets the count to 0.
    const std::uint32_t index = trackPoints_++;
    // Set before the write, so a point that fails halfway still keeps the file from being deleted.
    pointWritten_ = true;
    writePoint(fix, index);
}

void TrackLogWriter::newTrack() {
    if (!isOpen()) return;
    // After Track 999 the counter stands at 1000 and goes back to 0 here.
    if (trackCounter_ > kLastTrackNumber) trackCounter_ = 0;
    const os::String name = os::String::format(u"Track %03d", trackCounter_);
    ++trackCounter_;
    beginTrack(name);
    trackPoints_ = 0;
}

void TrackLogWriter::openFile(const app::GpsFix& fix) {
    const os::DateTime local = fix.has(app::GpsFix::FIX_TIME) ? fix.time.toLocal() : os::DateTime(false);
    if (path_.isEmpty()) path_ = freeLogPath(local, extension()).text();
    auto file = std::make_unique<os::FileOutputStream>(path_, true);
    stream_ = std::make_unique<os::BufferedOutputStream>(file.release(), kBufferSize);
    writer_ = std::make_unique<os::DataWriter>(*stream_);
    writer_->setMode(os::DataWriter::kUtf8);
    pointWritten_ = false;
    writeHeader(local.toUtc());
    // Has to follow the creation of writer_, because newTrack does nothing while the file is
    // closed.
    newTrack();
}

void TrackLogWriter::closeFile() {
    if (!isOpen()) return;
    try {
        writeEnd();
    } catch (const os::IOException&) {
        // Closing never fails: what could be written stays.
    }
    releaseFile();
}

void TrackLogWriter::releaseFile() {
    if (!stream_) return;
    try {
        stream_->flush();
    } catch (const os::IOException&) {
    }
    // The writer refers to *stream_, so it goes first; the removal below waits until both are
    // gone.
    writer_.reset();
    stream_.reset();
    if (!pointWritten_) os::File::remove(os::Path(path_), false);
}

}  // namespace tracks
