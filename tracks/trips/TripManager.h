// The trips store, a module of the application: the user's finished trips,
// newest first, in memory and in "Trips.bin" (int32 version 1, uint32 count,
// the trip records), each trip's fixes in its own position stream.  It owns
// the trip recorder, follows the "RecordTrip" setting and stops recording
// after a write error.  Everything runs on the application thread.
#pragma once

#include <cstdint>
#include <vector>

#include "app/modules/Module.h"
#include "base/settingsfile/Setting.h"
#include "base/threads/EventDispatcher.h"
#include "base/threads/Mutex.h"
#include "tracks/trips/TripRecord.h"
#include "tracks/trips/TripRecorder.h"

namespace os {
class Exception;
class InputStream;
class OutputStream;
}  // namespace os

namespace tracks {

// Dispatched when the store's state leaves 1 and when it becomes 2.
class TripManagerStateEvent final : public os::TypedEvent<TripManagerStateEvent> {};

class TripManager final : public app::ModuleOf<TripManager>, private os::SettingListener {
public:
    enum State : std::int32_t { kWorking = 0, kStorageUnavailable = 1, kStopped = 2 };

    static constexpr std::int32_t kFileVersion = 1;
    static constexpr const char16_t* kTripsFile = u"Trips.bin";
    static constexpr const char16_t* kTripsTempFile = u"Trips.tmp";
    static constexpr const char16_t* kActiveTripFile = u"TripData.bin";
    static constexpr const char16_t* kActiveTripTempFile = u"TripData.tmp";
    static constexpr std::uint32_t kBufferSize = 4096;
    static constexpr const char16_t* kWriterError =
        u"Track writer has encountered an error and needs to stop. Error message:\n%ls";

    // Restores the unfinished trip, resumes, follows "RecordTrip" and loads
    // the trips.
    explicit TripManager(const TripServices& services = {});
    // Saves quietly; the recorder saves the unfinished trip.
    ~TripManager() override;
    TripManager(const TripManager&) = delete;
    TripManager& operator=(const TripManager&) = delete;

    // Late in start-up: the recorder starts to take fixes.
    void start();
    // Every "Trips.bin" of the trip roots; several are merged newest first,
    // one trip per first-point time.  False on a version other than 1 or a
    // read error; the trips read so far stay.
    bool loadTrips();
    // Writes "Trips.tmp" and renames it over "Trips.bin".  A write error is
    // reported unless quiet.
    bool saveTrips(bool quiet);
    // Inserts a copy first and saves.
    void addTrip(const TripRecord& record);
    // Deletes the trip's files, removes it and saves; other indexes do
    // nothing.
    void deleteTrip(std::uint32_t index);
    TripRecord& tripAt(std::uint32_t index) { return trips_[index]; }
    std::vector<TripRecord>& trips() { return trips_; }

    // While set the map draws only this trip; a trip set is refreshed.
    void selectTrip(TripRecord* record);
    TripRecord* selectedTrip() const { return selected_; }

    TripRecord* currentTrip() const { return recorder_.currentTrip(); }
    bool isCurrentTrip(const TripRecord& record) const;
    void discardCurrentTrip() { recorder_.discardTrip(); }
    void toggleCurrentTripVisible() { recorder_.toggleCurrentVisible(); }
    TrackPolyline currentTripPolyline(std::int32_t level) const;
    void addTripListener(TripListener* listener) { recorder_.addListener(listener); }
    void removeTripListener(TripListener* listener) { recorder_.removeListener(listener); }

    // Storage back: state 1 becomes 0 and the state event goes out.  True.
    bool resume();
    // State 2, the state event, "RecordTrip" off and the error box.
    void reportWriterError(const os::Exception& error);
    std::int32_t state() const { return state_; }
    // What notices that the storage went away: state 1, in which nothing is
    // loaded, saved or recorded until resume.
    void setStorageUnavailable() { state_ = kStorageUnavailable; }
    os::EventDispatcher& events() { return events_; }
    TripRecorder& recorder() { return recorder_; }

    // The files' bodies.  The readers check the version (false for one
    // other than 1) and throw os::IOException when the data ends inside a
    // record; trips read before that stay appended.  refresh: visible trips
    // refresh their caches (Trips.bin as the store loads it).
    static bool readTrips(os::InputStream& stream, std::vector<TripRecord>& trips, bool refresh);
    static void writeTrips(os::OutputStream& stream, const std::vector<TripRecord>& trips);
    static bool readActiveTrip(os::InputStream& stream, TripRecord& trip, bool refresh);
    static void writeActiveTrip(os::OutputStream& stream, const TripRecord& trip);

    // What a change of "RecordTrip" does: on resumes; off finishes the trip
    // in progress (discards it unless working) and leaves state 2.
    void onRecordTripChanged();

private:
    void settingsChanged(const os::List<os::Setting*>& settings) override;
    void dispatchState();

    TripServices services_;
    os::EventDispatcher events_;
    std::vector<TripRecord> trips_;
    TripRecord* selected_ = nullptr;
    os::Mutex lock_;
    std::int32_t state_ = kWorking;
    // Last: it is built once the rest stands and goes first.
    TripRecorder recorder_;
};

}  // namespace tracks
