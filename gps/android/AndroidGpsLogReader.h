// Reads text logs of GPS events written on Android devices: each line a time
// of day, ">", a blank and a payload that tells of a position, a satellite
// or the satellite counts.  next() turns them into fixes and satellites with
// the pause that should separate them when they are replayed, following the
// demo settings GpsDemoSpeed (2^k times faster) and GpsDemoStart (where in
// the file to begin, in percent).
#pragma once

#include <cstdint>
#include <memory>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/settingsfile/Setting.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"

namespace os {
class InputStream;
}

namespace gps {

class AndroidGpsLogReader final : private os::SettingListener {
public:
    // Results of next.
    static constexpr std::int32_t kPosition = 1;
    static constexpr std::int32_t kSatellite = 2;
    static constexpr std::int32_t kStatus = 3;
    static constexpr std::int32_t kEnd = 5;

    // Longer lines keep only this many characters; no payload needs more.
    static constexpr std::uint32_t kMaxLineLength = 1024;

    // Closed; listens to the two demo settings.
    AndroidGpsLogReader();
    ~AndroidGpsLogReader() override;
    AndroidGpsLogReader(const AndroidGpsLogReader&) = delete;
    AndroidGpsLogReader& operator=(const AndroidGpsLogReader&) = delete;

    // Opens the file and goes to the start that GpsDemoStart sets.  A file
    // that cannot be opened throws the file layer's exception and leaves the
    // reader closed.
    void open(const os::String& path);
    // The same over a stream the reader then owns; it must be able to seek
    // back to its start.  Changes of GpsDemoStart do not reopen it.
    void open(std::unique_ptr<os::InputStream> stream);
    void close();
    bool isOpen() const { return isOpen_; }

    // Reads lines until one gives a result: kPosition (fix()), kSatellite
    // (satellite()), kStatus (the counts), or kEnd at the end of the file or
    // while closed.  delayMs is the pause to keep before the result.
    std::int32_t next(std::int64_t& delayMs);

    const app::GpsFix& fix() const { return fix_; }
    const app::SatelliteInfo& satellite() const { return satellite_; }
    std::uint32_t satelliteIndex() const { return satelliteIndex_; }
    std::uint32_t satelliteCount() const { return satelliteCount_; }
    std::uint32_t usedSatelliteCount() const { return usedSatelliteCount_; }
    std::uint32_t lineCount() const { return lineCount_; }
    std::uint32_t linesRead() const { return linesRead_; }
    std::int32_t speedFactor() const { return speedFactor_; }
    std::int32_t startPercent() const { return startPercent_; }

private:
    class LineSource;

    void settingsChanged(const os::List<os::Setting*>& settings) override;
    // Under the lock.
    void openLocked(std::unique_ptr<os::InputStream> stream);
    void readSettings();
    std::int32_t parseLine(const os::String& line, std::int64_t& delayMs);
    std::int32_t parsePosition(const os::String& rest, const os::DateTime& time, std::int64_t& delayMs);
    std::int32_t parseSatellite(const os::String& rest, const os::DateTime& time, std::int64_t& delayMs);
    std::int64_t delayTo(const os::DateTime& time) const;

    os::String path_;
    std::unique_ptr<LineSource> lines_;
    mutable os::Mutex lock_;
    app::GpsFix fix_;
    app::SatelliteInfo satellite_;
    std::uint32_t satelliteIndex_ = 0;
    os::DateTime referenceTime_;
    std::uint32_t satelliteCount_ = 0;
    std::uint32_t usedSatelliteCount_ = 0;
    std::int32_t speedFactor_ = 1;
    std::uint32_t lineCount_ = 0;
    std::uint32_t linesRead_ = 0;
    std::int32_t startPercent_ = 0;
    bool isOpen_ = false;
    bool listening_ = false;
};

}  // namespace gps
