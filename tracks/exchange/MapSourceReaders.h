// The readers of MapSource documents (".mps", tracks and waypoints) and
// Garmin GPS database files (".gdb", tracks, routes and waypoints).  Every
// read is bounded by its record and the file: a count that does not fit ends
// the reading instead of taking the reader elsewhere.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tracks/exchange/ExchangeFormats.h"

namespace tracks {

class MpsTrackReader : public ExchangeReader {
public:
    explicit MpsTrackReader(std::unique_ptr<os::InputStream> stream);

    void rewind() override;
    void currentName(os::String& out) override;
    bool nextTrack() override;
    bool readPoint(app::GpsFix& fix) override;
    bool trackEnded() override;
    bool atEnd() override;

private:
    bool findTrack();

    std::uint64_t nextRecord_ = 0;
    // A track whose count did not fit its record ends the reading.
    bool stopped_ = false;
    bool hasTrack_ = false;
    std::string name_;
    std::uint32_t count_ = 0;
    std::uint32_t index_ = 0;
    std::uint64_t pointPosition_ = 0;
    TrackMotion motion_{TrackMotion::Rules::kMapSource};
};

class GdbTrackReader : public ExchangeReader {
public:
    explicit GdbTrackReader(std::unique_ptr<os::InputStream> stream);

    void rewind() override;
    void currentName(os::String& out) override;
    bool nextTrack() override;
    bool readPoint(app::GpsFix& fix) override;
    bool trackEnded() override;
    bool atEnd() override;
    bool isRoute() override { return hasItem_ && isRoute_; }
    bool readRoute(app::RouteDescription& route, os::ProgressBase& progress) override;

private:
    bool findItem();

    std::uint64_t nextRecord_ = 0;
    bool utf8_ = false;
    bool hasItem_ = false;
    bool isRoute_ = false;
    std::string name_;
    // The end of the current record within the file.
    std::uint64_t recordEnd_ = 0;
    // Tracks: points and the next one's position; routes: links and the
    // first one's position.
    std::uint32_t count_ = 0;
    std::uint32_t index_ = 0;
    std::uint64_t position_ = 0;
    TrackMotion motion_{TrackMotion::Rules::kMapSource};
};

class MpsWaypointReader : public WaypointReader {
public:
    explicit MpsWaypointReader(std::unique_ptr<os::InputStream> stream);
    bool read(WaypointImportList& list) override;
};

class GdbWaypointReader : public WaypointReader {
public:
    explicit GdbWaypointReader(std::unique_ptr<os::InputStream> stream);
    bool read(WaypointImportList& list) override;
};

}  // namespace tracks
