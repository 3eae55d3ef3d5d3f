// The exchange formats of tracks, routes and waypoints (GPX, MapSource, Garmin
// GPS database, OziExplorer): the entries that the import and export dialogs
// offer, the content probes that recognise a file whatever its name, and the
// reader and writer interfaces the formats implement.
//
// The entries live in an os::FormatList: import entries are FileFormat (with
// a detector and a reader maker), export entries ExportFormat (with a writer
// maker).  Detection walks the list in order and takes the first entry whose
// probe accepts the stream; the file name plays no part.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "base/files/FileFormat.h"
#include "base/text/String.h"

namespace app {
struct RouteDescription;
}  // namespace app

namespace os {
class InputStream;
class OutputStream;
class ProgressBase;
}  // namespace os

namespace tracks {

class Waypoint;

// Reads the tracks or routes of one file.  The reader owns its stream.
class ExchangeReader {
public:
    explicit ExchangeReader(std::unique_ptr<os::InputStream> stream);
    virtual ~ExchangeReader();
    ExchangeReader(const ExchangeReader&) = delete;
    ExchangeReader& operator=(const ExchangeReader&) = delete;

    // Back to before the first track or route.
    virtual void rewind() = 0;
    // The name of the current track or route; empty when there is none.
    virtual void currentName(os::String& out) = 0;
    // Cleared out and false when atEnd; otherwise out = currentName, then
    // nextTrack, and true.  Called repeatedly after rewind it lists the
    // names of every track and route of the file.
    virtual bool nextName(os::String& out);
    // On to the next track or route; false when there is none.
    virtual bool nextTrack() = 0;
    // The next point into fix.  When the current track has no point left it
    // first moves on to the next track, so a caller that wants one track asks
    // trackEnded after every point.  False when no further point exists.
    virtual bool readPoint(app::GpsFix& fix) = 0;
    // The current track has no more points.
    virtual bool trackEnded() = 0;
    // There is no current track or route.
    virtual bool atEnd() = 0;
    // The current item is a list of named route points rather than a track.
    virtual bool isRoute();
    // The current route into route; after each point progress gets the
    // reader's progress(100) and a cancel returns false at once.  False here:
    // only route formats read routes.
    virtual bool readRoute(app::RouteDescription& route, os::ProgressBase& progress);
    // The points of the current track, thinned, as the route's points.
    virtual bool readTrackAsRoute(app::RouteDescription& route, os::ProgressBase& progress);
    // How far reading has come: position * scale / size (0 for an empty
    // stream).  Readers that hold the file in memory use their text position.
    virtual std::int32_t progress(std::int32_t scale);

protected:
    os::InputStream& stream() { return *stream_; }

private:
    std::unique_ptr<os::InputStream> stream_;
};

// The vector of new waypoints a WaypointReader fills.  append makes a record
// at position 0,0 with the current UTC time, no altitude and no texts, keeps
// it and hands it to the reader to fill; the import command owns the rest.
class WaypointImportList {
public:
    virtual ~WaypointImportList() = default;
    virtual Waypoint* append() = 0;
};

// Reads the waypoints of one file.  The reader owns its stream.
class WaypointReader {
public:
    explicit WaypointReader(std::unique_ptr<os::InputStream> stream);
    virtual ~WaypointReader();
    WaypointReader(const WaypointReader&) = delete;
    WaypointReader& operator=(const WaypointReader&) = delete;

    // Appends every waypoint of the file to list; false for a damaged file.
    virtual bool read(WaypointImportList& list) = 0;

protected:
    os::InputStream& stream() { return *stream_; }

private:
    std::unique_ptr<os::InputStream> stream_;
};

// Writes one whole exchange file; closes nothing.
class FormatWriter {
public:
    virtual ~FormatWriter() = default;
    virtual void write(os::OutputStream& stream) = 0;
    // Whether the format holds any text without loss (no code page).
    virtual bool textSafe() const = 0;
};

// What an export writes.  waypoints are the store's records in store order,
// removed ones included (the writers skip them; some count their names);
// route is set for a route export.  Both are the caller's and must outlive
// the writer.
struct ExportContent {
    std::vector<const Waypoint*> waypoints;
    const app::RouteDescription* route = nullptr;
};

using TrackReaderMaker = std::unique_ptr<ExchangeReader> (*)(std::unique_ptr<os::InputStream> stream);
using WaypointReaderMaker = std::unique_ptr<WaypointReader> (*)(std::unique_ptr<os::InputStream> stream);
using FormatWriterMaker = std::unique_ptr<FormatWriter> (*)(const ExportContent& content);

// An import entry: a type, its detector and the maker of its reader.  Track
// and route entries make an ExchangeReader, waypoint entries a
// WaypointReader; asked for the other kind an entry makes nothing.
class FileFormat : public os::FileFormat {
public:
    FileFormat(const os::TrText& displayName, const os::String& mask, const os::String& extension,
               os::FormatDetector* detector, TrackReaderMaker maker);
    FileFormat(const os::TrText& displayName, const os::String& mask, const os::String& extension,
               os::FormatDetector* detector, WaypointReaderMaker maker);

    bool readsWaypoints() const { return waypointMaker_ != nullptr; }
    // The reader takes the stream; null (and the stream dropped) for a
    // waypoint entry.
    std::unique_ptr<ExchangeReader> createReader(std::unique_ptr<os::InputStream> stream) const;
    // Null (and the stream dropped) for a track or route entry.
    std::unique_ptr<WaypointReader> createWaypointReader(std::unique_ptr<os::InputStream> stream) const;

private:
    TrackReaderMaker trackMaker_ = nullptr;
    WaypointReaderMaker waypointMaker_ = nullptr;
};

// An export entry: a type without a detector and the maker of its writer.
class ExportFormat : public os::FileType {
public:
    ExportFormat(const os::TrText& displayName, const os::String& mask, const os::String& extension,
                 FormatWriterMaker maker);
    std::unique_ptr<FormatWriter> createWriter(const ExportContent& content) const;

private:
    FormatWriterMaker maker_;
};

// The detection of an import list: the first FileFormat, in list order,
// whose probe accepts the stream makes the reader (the stream passes to it);
// null when none does.  The file name plays no part.
std::unique_ptr<ExchangeReader> createReaderFor(const os::FormatList& list,
                                                std::unique_ptr<os::InputStream> stream);
std::unique_ptr<WaypointReader> createWaypointReaderFor(const os::FormatList& list,
                                                        std::unique_ptr<os::InputStream> stream);

// The content probes.  Each reads a few bytes from the start and leaves the
// stream at position 0; a short file is compared as far as it goes.
// MapSource: at least 45 bytes, "MsRcd" and a zero byte.
os::FormatDetector* makeMapSourceDetector();
// Garmin GPS database: at least 45 bytes, "MsRcf" and a zero byte.
os::FormatDetector* makeGdbDetector();
// GPX: at least 45 bytes, "<?xml" at offset 0 or, behind a UTF-8 byte-order
// mark, at offset 3.
os::FormatDetector* makeGpxDetector();
// OziExplorer: the file begins with one of the headers, ASCII letters
// compared without case.
os::FormatDetector* makePltDetector();
os::FormatDetector* makeWptDetector();
os::FormatDetector* makeRteDetector();
os::FormatDetector* makeRt2Detector();

// Each makes its entry and appends it to the list.  The GPX entries are
// defined with the GPX files; the MapSource, database and OziExplorer
// entries with their formats.
void addGdbTrackFormat(os::FormatList& list);
void addGpxTrackFormat(os::FormatList& list);
void addMpsTrackFormat(os::FormatList& list);
void addPltTrackFormat(os::FormatList& list);
// "OziExplorer routes" (.rte), then "OziCE routes" (.rt2).
void addOziRouteFormats(os::FormatList& list);
void addGdbWaypointImportFormat(os::FormatList& list);
void addGpxWaypointImportFormat(os::FormatList& list);
void addMpsWaypointImportFormat(os::FormatList& list);
void addWptWaypointImportFormat(os::FormatList& list);
void addGdbWaypointExportFormat(os::FormatList& list);
void addGpxWaypointExportFormat(os::FormatList& list);
void addMpsWaypointExportFormat(os::FormatList& list);
void addWptWaypointExportFormat(os::FormatList& list);
void addGdbRouteExportFormat(os::FormatList& list);
void addRteRouteExportFormat(os::FormatList& list);

// The lists in their order: track import gdb, gpx, mps, plt; route import
// the same and rte, rt2; waypoint import gdb, gpx, mps, wpt; waypoint export
// gdb, gpx, mps, wpt; route export gdb, rte.
std::unique_ptr<os::FormatList> makeTrackImportFormats();
std::unique_ptr<os::FormatList> makeRouteImportFormats();
std::unique_ptr<os::FormatList> makeWaypointImportFormats();
std::unique_ptr<os::FormatList> makeWaypointExportFormats();
std::unique_ptr<os::FormatList> makeRouteExportFormats();

// Heading, speed and vertical speed that the track readers derive from two
// points of one track.  The formats differ in when they compute them: the
// MapSource and database readers take the unsigned 32-bit difference of
// their second counts, the OziExplorer reader the difference of its day
// counts times 86400 in single precision, and both want dx and dy non-zero
// for a heading; the GPX reader takes either non-zero and wants a positive
// time step for a speed.
class TrackMotion {
public:
    enum class Rules { kMapSource, kOzi, kGpx };

    explicit TrackMotion(Rules rules) : rules_(rules) {}
    // A new track (or OziExplorer segment) starts: nothing is remembered.
    void forget();
    // Derives into fix from the point before (when both have positions,
    // times or altitudes as each value needs) and remembers this one.  time
    // is the point's time in the format's unit (seconds for MapSource and
    // GPX, days for OziExplorer); hasTime says whether it has one.
    void derive(app::GpsFix& fix, bool hasTime, double time);

private:
    Rules rules_;
    bool hasPosition_ = false;
    bool hasTime_ = false;
    bool hasAltitude_ = false;
    float longitude_ = 0;
    float latitude_ = 0;
    double time_ = 0;
    float altitude_ = 0;
};

}  // namespace tracks
