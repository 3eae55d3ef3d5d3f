/*
 * Keeps the list of finished trips in memory and in a store file, and leaves the recording itself
 * to recorder_. Loading merges the stores of the trip roots, while saving writes the whole list to
 * the data folder; addTrip and deleteTrip save after each change. selected_ points into trips_, so
 * whatever moves the elements must also move the pointer. state_ decides whether the store may be
 * read or written, and the RecordTrip setting drives it through settingsChanged.
 */
#include "tracks/trips/TripManager.h"

#include <algorithm>
#include <utility>

#include "base/files/File.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "settings/Settings.h"
#include "tracks/trips/TrackCache.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace tracks {

namespace {

// Four bytes or an os::IOException, never a word padded with zeros.
std::uint32_t readStoreWord(os::InputStream& stream) {
    std::uint8_t b[4];
    std::uint32_t got = 0;
    while (got < 4) {
        // A read may deliver fewer bytes than asked, say 2 and then 2, so the loop goes on until
        // the word is full. A count of 0, or one larger than the room left, is treated as an
        // error.
        const std::uint32_t n = stream.read(b + got, 4 - got);
        if (n == 0 || n > 4 - got) throw os::IOException(u"Trips file ends early");
        got += n;
    }
    // The low byte comes first: 01 00 00 00 reads as 1.
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

}  // namespace

TripManager::TripManager(const TripServices& services) : services_(services), recorder_(*this, services_) {
    recorder_.loadActive();
    // Must come before loadTrips, which reads nothing while the state is kStorageUnavailable.
    resume();
    settings::Settings& s = settings::Settings::instance();
    s.registry().addListener(this, s.RecordTrip);
    loadTrips();
}

TripManager::~TripManager() {
    // Quiet, so that a failed save opens no message and changes no setting during destruction.
    saveTrips(true);
    settings::Settings::instance().registry().removeListenerFromAll(this);
}

void TripManager::start() { recorder_.start(); }

// Records are appended to trips, so several stores can be read into one list. A foreign version
// returns false before anything is added, but an exception partway leaves the records read so far.
bool TripManager::readTrips(os::InputStream& stream, std::vector<TripRecord>& trips, bool refresh) {
    if (static_cast<std::int32_t>(readStoreWord(stream)) != kFileVersion) return false;
    const std::uint32_t count = readStoreWord(stream);
    os::DataReader reader(stream);
    for (std::uint32_t i = 0; i < count; ++i) {
        TripRecord record;
        if (refresh) {
            record.readFrom(reader);
        } else {
            record.readFields(reader);
        }
        trips.push_back(std::move(record));
    }
    return true;
}

void TripManager::writeTrips(os::OutputStream& stream, const std::vector<TripRecord>& trips) {
    os::DataWriter writer(stream);
    writer.writeU32(static_cast<std::uint32_t>(kFileVersion));
    // The count lets readTrips know where to stop; an empty list is stored as the version and a
    // zero.
    writer.writeU32(static_cast<std::uint32_t>(trips.size()));
    for (const TripRecord& trip : trips) trip.writeTo(writer);
}

bool TripManager::readActiveTrip(os::InputStream& stream, TripRecord& trip, bool refresh) {
    if (static_cast<std::int32_t>(readStoreWord(stream)) != kFileVersion) return false;
    os::DataReader reader(stream);
    if (refresh) {
        trip.readFrom(reader);
    } else {
        trip.readFields(reader);
    }
    return true;
}

// The same version word as the list, but no count, since exactly one record follows.
void TripManager::writeActiveTrip(os::OutputStream& stream, const TripRecord& trip) {
    os::DataWriter writer(stream);
    writer.writeU32(static_cast<std::uint32_t>(kFileVersion));
    trip.writeTo(writer);
}

bool TripManager::loadTrips() {
    TripRoots::clear();
    trips_.clear();
    // Clearing the list leaves a pointer to one of its elements dangling, so the selection goes
    // with it.
    selected_ = nullptr;
    if (state_ == kStorageUnavailable) return true;

    os::MutexLock guard(lock_);
    std::vector<os::Path> files;
    for (const os::Path& root : TripRoots::list()) {
        if (!os::File::isDirectory(root)) continue;
        const os::Path file = root.join(kTripsFile);
        if (os::File::isFile(file)) files.push_back(file);
    }
    bool ok = true;
    try {
        for (const os::Path& file : files) {
            os::BufferedInputStream input(new os::FileInputStream(file.text()), kBufferSize);
            if (!readTrips(input, trips_, true)) {
                // A store of another version ends the loading, yet the trips already taken from
                // earlier files stay in the list.
                ok = false;
                break;
            }
        }
    } catch (const os::IOException&) {
        ok = false;
    }
    if (files.size() > 1) {
        // The newest trip comes first, and equal start times end up side by side, as std::unique
        // needs. The sort is stable, so the copy from the earlier root survives: starts 300, 100
        // and 200, 100 become 300, 200, 100, the last from the first file.
        std::stable_sort(trips_.begin(), trips_.end(), [](const TripRecord& a, const TripRecord& b) {
            return a.startTime() > b.startTime();
        });
        trips_.erase(std::unique(trips_.begin(), trips_.end(),
                                 [](const TripRecord& a, const TripRecord& b) {
                                     return a.startTime() == b.startTime();
                                 }),
                     trips_.end());
    }
    return ok;
}

bool TripManager::saveTrips(bool quiet) {
    if (state_ == kStorageUnavailable) return false;
    const os::Path folder = TripRoots::dataFolder();
    if (folder.isEmpty()) return false;

    os::MutexLock guard(lock_);
    try {
        const os::Path temp = folder.join(kTripsTempFile);
        // A temporary file left by an earlier save is removed first; if that fails, nothing is
        // written.
        if (os::File::exists(temp) && !os::File::remove(temp, false)) return false;
        {
            os::BufferedOutputStream output(new os::FileOutputStream(temp.text(), true), kBufferSize);
            writeTrips(output, trips_);
            // Flushed and closed inside the try, so a late write error reaches the catch below
            // while the old list is still untouched. The block also ends the stream's life before
            // the file is moved.
            output.flush();
            output.close();
        }
        const os::Path target = folder.join(kTripsFile);
        // The old list stays whole until the new one replaces it in one
        // step; one the user has locked is not replaced at all.
        if (os::File::exists(target) && os::File::isReadOnly(target)) return false;
        if (!os::File::replace(temp, target)) {
            os::File::remove(temp, false);
            return false;
        }
        return true;
    } catch (const os::IOException& e) {
        // Only an exception is reported, and only when not quiet; the other failures just return
        // false.
        if (!quiet) reportWriterError(e);
        return false;
    }
}

void TripManager::addTrip(const TripRecord& record) {
    // Inserting can move the whole array, so the selection is kept as an index. The new trip goes
    // to the front, which shifts a selection at 2 to 3; -1 stands for none.
    const std::ptrdiff_t selected = selected_ != nullptr ? selected_ - trips_.data() : -1;
    trips_.insert(trips_.begin(), record);
    if (selected >= 0) selected_ = &trips_[static_cast<std::size_t>(selected) + 1];
    saveTrips(false);
}

void TripManager::deleteTrip(std::uint32_t index) {
    if (index >= trips_.size()) return;
    // The files go first, while the record that names them still exists.
    trips_[index].deleteFiles();
    TripRecord* removed = &trips_[index];
    const std::ptrdiff_t selected = selected_ != nullptr ? selected_ - trips_.data() : -1;
    trips_.erase(trips_.begin() + index);
    if (selected_ == removed) {
        selected_ = nullptr;
    } else if (selected > static_cast<std::ptrdiff_t>(index)) {
        selected_ = &trips_[static_cast<std::size_t>(selected) - 1];
    } else if (selected >= 0) {
        selected_ = &trips_[static_cast<std::size_t>(selected)];
    }
    saveTrips(false);
}

void TripManager::selectTrip(TripRecord* record) {
    // The record must be an element of trips_ or null, because addTrip and deleteTrip compute its
    // index from the start of the array.
    selected_ = record;
    if (record != nullptr) record->refreshCache();
}

bool TripManager::isCurrentTrip(const TripRecord& record) const {
    const TripRecord* current = recorder_.currentTrip();
    // Compared by stream name and not by address, so a copy of the record matches as well.
    return current != nullptr && current->streamFileName.equals(record.streamFileName);
}

TrackPolyline TripManager::currentTripPolyline(std::int32_t level) const {
    return recorder_.currentPolyline(level);
}

bool TripManager::resume() {
    // Only kStorageUnavailable is lifted here; a kStopped state is left to onRecordTripChanged.
    if (state_ == kStorageUnavailable) {
        state_ = kWorking;
        dispatchState();
    }
    return true;
}

void TripManager::reportWriterError(const os::Exception& error) {
    // Set before the setting is switched off, so that onRecordTripChanged, when the change reaches
    // it, sees kStopped and passes false to finishOrDiscard.
    state_ = kStopped;
    dispatchState();
    settings::Settings::instance().RecordTrip.set(false);
    const os::String text = os::String::format(os::tr(kWriterError).c_str(), os::String(error.message()));
    if (services_.showError) {
        services_.showError(text);
    } else {
        ui::showError(text);
    }
}

void TripManager::dispatchState() {
    TripManagerStateEvent event;
    try {
        events_.dispatch(event);
    } catch (const os::Exception&) {
        // A subscriber's failure must not stop the store.
    }
}

void TripManager::onRecordTripChanged() {
    if (settings::Settings::instance().RecordTrip.get()) {
        resume();
        return;
    }
    recorder_.finishOrDiscard(state_ == kWorking);
    // The stop has been dealt with once recording is off, so the state returns to working.
    // kStorageUnavailable is kept until resume.
    if (state_ == kStopped) state_ = kWorking;
}

void TripManager::settingsChanged(const os::List<os::Setting*>& changed) {
    settings::Settings& s = settings::Settings::instance();
    for (const os::Setting* setting : changed) {
        // Settings are recognised by address, not by name or value.
        if (setting == &s.RecordTrip) onRecordTripChanged();
    }
}

}  // namespace tracks
