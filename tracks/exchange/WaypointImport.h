// What the import commands need below the screens: the list a waypoint
// reader fills, and the opening of an exchange file with its format found
// from the content.
#pragma once

#include <memory>
#include <vector>

#include "tracks/exchange/ExchangeFormats.h"

namespace os {
class FormatList;
class InputStream;
class String;
}  // namespace os

namespace tracks {

class Waypoint;
class WaypointStore;

// The new waypoints of one import.  Each record is made by the store at
// position 0,0 with the current UTC time, no altitude, an empty name (left
// empty, not numbered) and no description, but is not added to it: the
// records are the list's until the caller takes them, and whatever is left
// is freed with the list.
class StoreWaypointImportList final : public WaypointImportList {
public:
    explicit StoreWaypointImportList(WaypointStore& store);
    ~StoreWaypointImportList() override;
    StoreWaypointImportList(const StoreWaypointImportList&) = delete;
    StoreWaypointImportList& operator=(const StoreWaypointImportList&) = delete;

    Waypoint* append() override;
    // Frees every record and empties the list.
    void freeAll();

    std::size_t size() const { return records_.size(); }
    Waypoint* at(std::size_t index) const { return records_[index]; }
    // Hands every record over to the caller; the list is left empty.
    std::vector<Waypoint*> release();

private:
    WaypointStore& store_;
    std::vector<Waypoint*> records_;
};

// The file at path as the readers take it, buffered; throws os::IOException
// when it cannot be opened.
std::unique_ptr<os::InputStream> openExchangeStream(const os::String& path);

// Opens path and finds its format in list.  A file that cannot be opened
// shows the failure's message in the error box unless quiet; null then, and
// null when no format of the list takes the file.
std::unique_ptr<ExchangeReader> openExchangeFile(const os::String& path, const os::FormatList& list,
                                                 bool quiet);

}  // namespace tracks
