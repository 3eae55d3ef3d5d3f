/*
 * Supplies the two things a waypoint import starts from: a list that collects new records, and a
 * reader picked by the file's content. The list owns its raw pointers from append until release
 * hands them over, and its destructor deletes what is still there. A null reader means that the
 * file did not open or that no format took it.
 */
#include "tracks/exchange/WaypointImport.h"

#include <utility>

#include "base/datetime/DateTime.h"
#include "base/files/FileFormat.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "tracks/waypoints/Waypoint.h"
#include "tracks/waypoints/WaypointStore.h"
#include "ui/dialogs/DialogHooks.h"

namespace tracks {

namespace {

// The readers take their bytes one at a time.
constexpr std::uint32_t kImportReadBlock = 65536;

}  // namespace

StoreWaypointImportList::StoreWaypointImportList(WaypointStore& store) : store_(store) {}

StoreWaypointImportList::~StoreWaypointImportList() { freeAll(); }

Waypoint* StoreWaypointImportList::append() {
    // A name given (even empty) keeps the store from numbering it: the
    // import numbers the unnamed ones by their place in the file.
    const os::String noName;
    Waypoint* w = store_.create(os::Point(), os::DateTime(true), 0, false, &noName, nullptr, false);
    records_.push_back(w);
    return w;
}

void StoreWaypointImportList::freeAll() {
    for (Waypoint* w : records_) delete w;
    records_.clear();
}

std::vector<Waypoint*> StoreWaypointImportList::release() {
    std::vector<Waypoint*> out;
    // The swap leaves records_ empty, so freeAll in the destructor can't delete what the caller
    // now owns.
    out.swap(records_);
    return out;
}

std::unique_ptr<os::InputStream> openExchangeStream(const os::String& path) {
    return std::make_unique<os::BufferedInputStream>(new os::FileInputStream(path), kImportReadBlock);
}

std::unique_ptr<ExchangeReader> openExchangeFile(const os::String& path, const os::FormatList& list,
                                                 bool quiet) {
    std::unique_ptr<os::InputStream> stream;
    try {
        // Just the opening is guarded; an exception thrown while the format is being looked for
        // goes on to the caller.
        stream = openExchangeStream(path);
    } catch (const os::IOException& e) {
        if (!quiet) ui::showError(os::String(), e.messageText());
        return nullptr;
    }
    return createReaderFor(list, std::move(stream));
}

}  // namespace tracks
