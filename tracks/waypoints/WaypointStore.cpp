/*
 * Owns the user's waypoints as one linked list, keeps them in a checksummed file, sounds a
 * proximity alarm and exchanges them with the cloud. Waypoints added to a running store go through
 * merge, which links the newcomer or copies it into an equal entry and deletes it, so callers go
 * on with the pointer they get back. Removal is a flag: such entries stay in the list, but saving,
 * name checks and export pass over them. A second chain through the same objects, nextNear, holds
 * those close enough to watch, and it has to be rebuilt or dropped when the list or a proximity
 * changes.
 */
#include "tracks/waypoints/WaypointStore.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <google/protobuf/repeated_field.h>

#include "app/content/ContentFolders.h"
#include "app/core/Application.h"
#include "app/sound/SoundItems.h"
#include "app/sound/SoundModuleSeam.h"
#include "base/files/File.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/CrcFile.h"
#include "base/streams/DataWriter.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "base/text/Translate.h"
#include "proto/cloud/Waypoints.pb.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace tracks {

namespace {

const char16_t kDamaged[] = u"File %ls (with waypoints) is damaged.";

std::uint32_t storeReadU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Reads the whole payload of a framed file; false when the file fails its
// check or cannot be read.
bool readPayload(const os::Path& path, std::vector<std::uint8_t>& payload) {
    // A file that cannot be opened, read or verified ends as plain false, so load reports all of
    // these as damage.
    try {
        std::unique_ptr<os::CrcFileSource> source(os::CrcFileSource::open(path.text()));
        if (!source) {
            return false;
        }
        std::unique_ptr<os::InputStream> stream(source->openStream(0, 0));
        if (!stream) {
            return false;
        }
        const std::uint64_t size = source->size();
        payload.resize(static_cast<std::size_t>(size));
        // One read may return less than was asked, so the loop goes on in steps of at most 1 MiB.
        // A read of 0 bytes before the end means that the payload is shorter than its stated size.
        std::size_t done = 0;
        while (done < payload.size()) {
            const std::uint32_t n = stream->read(payload.data() + done,
                                                 static_cast<std::uint32_t>(
                                                     std::min<std::size_t>(payload.size() - done, 1u << 20)));
            if (n == 0) {
                return false;
            }
            done += n;
        }
        return true;
    } catch (const os::IOException&) {
        return false;
    }
}

// The texts of one record: a u32 count of UTF-16 units, then the units.
// False when a text runs past the end.
bool readText(const std::vector<std::uint8_t>& data, std::size_t& at, os::String* out) {
    // Expects at to be no greater than the size; otherwise this unsigned difference would wrap to
    // a huge number.
    if (data.size() - at < 4) {
        return false;
    }
    const std::uint32_t count = storeReadU32(data.data() + at);
    at += 4;
    // Halves what is left instead of doubling the count: 0x80000001 doubled in 32 bits is 2 and
    // would pass. The test also comes before the allocation, so a damaged count cannot ask for
    // gigabytes.
    if ((data.size() - at) / 2 < count) {
        return false;
    }
    // With no target the text is only stepped over, which is how load passes texts it has no field
    // for.
    if (out) {
        std::u16string units(count, u'\0');
        for (std::uint32_t i = 0; i < count; ++i) {
            units[i] = static_cast<char16_t>(data[at + 2 * i] | data[at + 2 * i + 1] << 8);
        }
        *out = os::String(units.data(), count);
    }
    at += std::size_t(count) * 2;
    return true;
}

// The count is in UTF-16 units without a terminator, as readText expects; an empty text is just a
// count of 0.
void writeText(os::DataWriter& writer, const os::String& text) {
    writer.writeU32(text.length());
    const char16_t* units = text.c_str();
    for (std::uint32_t i = 0; i < text.length(); ++i) {
        writer.writeU16(static_cast<std::uint16_t>(units[i]));
    }
}

}  // namespace

// --- Listeners ---------------------------------------------------------------------------------

std::vector<WaypointStoreListener*>& WaypointStore::listeners() {
    // Made at the first call, so a listener that is itself a static object finds the list ready
    // whatever the order of initialization.
    static std::vector<WaypointStoreListener*> list;
    return list;
}

// Listening lasts as long as the object: it enters the list here and leaves it in the destructor.
// The search keeps an address from being entered twice.
WaypointStoreListener::WaypointStoreListener() {
    auto& list = WaypointStore::listeners();
    if (std::find(list.begin(), list.end(), this) == list.end()) {
        list.push_back(this);
    }
}

WaypointStoreListener::~WaypointStoreListener() {
    auto& list = WaypointStore::listeners();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void WaypointStore::notifyReloaded() {
    // A copy: a listener may leave the list while it hears the notice.
    const std::vector<WaypointStoreListener*> list = listeners();
    for (WaypointStoreListener* listener : list) {
        listener->onWaypointsReloaded();
    }
}

// Sent for each record as load links it, and later for entries that are really new; a merge into
// an existing one is not announced here.
void WaypointStore::notifyAdded(Waypoint* w) {
    const std::vector<WaypointStoreListener*> list = listeners();
    for (WaypointStoreListener* listener : list) {
        listener->onWaypointAdded(w);
    }
}

void WaypointStore::notifyChanged(Waypoint* w) {
    const std::vector<WaypointStoreListener*> list = listeners();
    for (WaypointStoreListener* listener : list) {
        listener->onWaypointChanged(w);
    }
}

// --- The store ---------------------------------------------------------------------------------

WaypointStore::WaypointStore(WaypointStoreEnvironment environment) : environment_(std::move(environment)) {}

WaypointStore::~WaypointStore() { clear(); }

os::String WaypointStore::fileName(bool current) {
    return current ? os::String::format(u"DataWpts.%02d.bin", kFormat) : os::String(u"DataWpts.bin");
}

os::Path WaypointStore::filePath(bool current) const {
    const os::Path folder =
        environment_.folder.text().length() != 0 ? environment_.folder : app::ContentFolders::root();
    return folder.join(fileName(current));
}

void WaypointStore::showError(const os::String& text) const {
    if (environment_.showError) {
        environment_.showError(text);
    } else {
        ui::showError(text);
    }
}

bool WaypointStore::moveFile(const os::Path& from, const os::Path& to) const {
    if (environment_.move) {
        return environment_.move(from, to);
    }
    return os::File::move(from, to, nullptr, nullptr);
}

// The store counts as loaded even when reading fails. A missing file gives false with an empty
// message, so a first start shows no error.
void WaypointStore::loadAtStartup() {
    loaded_ = true;
    os::String message;
    if (!load(message) && message.length() != 0) {
        showError(message);
    }
}

// Prefers the current file and falls back to the older one. False with an empty message means that
// neither exists, false with a text that the file is damaged. A bad header is found before the
// present list is cleared, so that list survives; damage further on leaves the records read up to
// there.
bool WaypointStore::load(os::String& message) {
    message = os::String();
    bool current = true;
    os::Path path = filePath(true);
    if (!os::File::exists(path)) {
        current = false;
        path = filePath(false);
        if (!os::File::exists(path)) {
            return false;
        }
    }
    const os::String damaged = os::String::format(kDamaged, path.resolveAlias());

    std::vector<std::uint8_t> data;
    if (!readPayload(path, data) || data.size() < 5 || data[0] != 'W' || data[1] != '1') {
        message = damaged;
        return false;
    }
    // Byte 2 counts the header bytes after it: save writes 2, so the records start at 2 + 3 = 5. A
    // longer header is stepped over.
    const std::size_t headerEnd = std::size_t(data[2]) + 3;
    const std::uint32_t recordSize = data[3];
    const std::uint32_t textCount = data[4];
    const std::uint32_t fixedSize = current ? Waypoint::kRecordSize : Waypoint::kOldRecordSize;
    // No writer makes records shorter than the fixed part a reader takes;
    // such a file is damaged.
    if (headerEnd > data.size() || recordSize < fixedSize) {
        message = damaged;
        return false;
    }

    // Clearing also resets loaded_, so the value set by loadAtStartup is carried across.
    const bool wasLoaded = loaded_;
    clear();
    loaded_ = wasLoaded;
    Waypoint* tail = nullptr;
    std::size_t at = headerEnd;
    while (at < data.size()) {
        if (data.size() - at < recordSize) {
            message = damaged;
            return false;
        }
        // Held by the smart pointer until it is linked, so the early returns below free a
        // half-read waypoint.
        auto w = std::make_unique<Waypoint>();
        if (current) {
            w->readRecord(data.data() + at);
        } else {
            w->readOldRecord(data.data() + at);
        }
        // Advances by the size the file states, not by the fixed part, so extra bytes at the end
        // of longer records are skipped.
        at += recordSize;
        if (w->type() > Waypoint::kLastType) {
            message = damaged;
            return false;
        }
        // Arithmetic shifts: the sign survives halving.
        w->position.x >>= 1;
        w->position.y >>= 1;
        os::String* texts[4] = {&w->name, &w->description, &w->notes, &w->extraText};
        // With fewer than four texts the remaining ones stay empty; any beyond the fourth are read
        // past.
        for (std::uint32_t i = 0; i < textCount; ++i) {
            if (!readText(data, at, i < 4 ? texts[i] : nullptr)) {
                message = damaged;
                return false;
            }
        }
        Waypoint* added = w.release();
        // Appended at the tail to keep the file's order; putting each at the head, as merge does,
        // would reverse the list at every load.
        if (tail) {
            tail->next = added;
        } else {
            head_ = added;
        }
        tail = added;
        notifyAdded(added);
    }
    // Data from the older file is written out at once in the current form, which the next load
    // then finds first.
    if (!current) {
        commit();
    }
    return true;
}

// Writes a complete new file beside the old one and only then exchanges them, so a failed write
// leaves the old file in place. The order is: target to previous, temporary to target, delete
// previous.
bool WaypointStore::save() {
    os::MutexLock guard(lock_);
    std::int32_t index = 0;
    for (Waypoint* w = head_; w; w = w->next) {
        // Counts in the order the records are written below: with the second of three removed, the
        // others get 0 and 1. A removed one keeps its old index.
        if (!w->isRemoved()) {
            w->fileIndex = index++;
        }
    }

    const os::Path target = filePath(true);
    const os::Path temporary = target.parent().join(os::String(u"DataWpts.tmp"));
    // The full target name with an ending added, so it does not collide with the temporary file's
    // name.
    const os::Path previous = os::Path(target.text() + os::String(u".tmp"));
    os::File::remove(temporary, false);
    try {
        auto* file = new os::FileOutputStream(temporary.text(), true);
        os::COutputStreamCRC32 stream(new os::BufferedOutputStream(file, 4096));
        os::DataWriter writer(stream);
        // The 2 says that two header bytes follow: the record size, 71, and the number of texts.
        // The size has a single byte, so a fixed part above 255 would not fit.
        const std::uint8_t header[5] = {'W', '1', 2, Waypoint::kRecordSize, 4};
        writer.writeBytes(header, sizeof header);
        for (Waypoint* w = head_; w; w = w->next) {
            if (w->isRemoved()) {
                continue;
            }
            w->writeRecord(writer);
            writeText(writer, w->name);
            writeText(writer, w->description);
            writeText(writer, w->notes);
            writeText(writer, w->extraText);
        }
        // Closed inside the try, so an error while the last buffered bytes go out is still caught
        // before the old file is touched.
        stream.close();
    } catch (const os::IOException& error) {
        // Nothing was replaced: the file as it was stays.
        os::File::remove(temporary, false);
        showError(os::String(error.message()));
        return false;
    }

    // A leftover from an earlier save would stand in the way of the move.
    os::File::remove(previous, false);
    const bool hadTarget = os::File::exists(target);
    if (hadTarget) {
        moveFile(target, previous);
    }
    if (moveFile(temporary, target)) {
        os::File::remove(previous, false);
        return true;
    }
    showError(os::String::format(os::tr(u"Can't rename file '%ls' to '%ls'").c_str(),
                                 temporary.resolveAlias(), target.resolveAlias()));
    os::File::remove(temporary, false);
    // The new file did not get its name, so the former one is moved back for the next load. On a
    // first save there is none to move.
    if (hadTarget) {
        moveFile(previous, target);
    }
    return false;
}

// Deletes the removed entries too, and makes every pointer to a stored waypoint invalid. The near
// chain runs through the same objects, so its head must go with them; a look-ahead of 0 makes the
// next proximity check build it anew.
void WaypointStore::clear() {
    for (Waypoint* w = head_; w;) {
        Waypoint* next = w->next;
        delete w;
        w = next;
    }
    head_ = nullptr;
    nearHead_ = nullptr;
    nearReference_ = os::Point();
    nearLookAhead_ = 0;
    loaded_ = false;
}

// --- Names and records -------------------------------------------------------------------------

Waypoint* WaypointStore::findEqual(const Waypoint& w) const {
    // Removed entries are found as well, so adding the same waypoint again brings the old entry
    // back instead of leaving two.
    for (Waypoint* p = head_; p; p = p->next) {
        if (p->equals(w)) {
            return p;
        }
    }
    return nullptr;
}

// Compares the names as shown, so the name has to be in its displayed form: a stored "Home" is in
// use under its translation. Removed waypoints free their names.
bool WaypointStore::isNameInUse(const os::String& name) const {
    for (Waypoint* p = head_; p; p = p->next) {
        if (!p->isRemoved() && os::String::compare(p->displayName(), name) == 0) {
            return true;
        }
    }
    return false;
}

void WaypointStore::makeUniqueName(os::String& name) const {
    // No name gets the first free number: 001, then 002 if that is taken.
    if (name.length() == 0) {
        for (std::int32_t n = 1;; ++n) {
            os::String candidate = os::String::format(u"%03d", n);
            if (!isNameInUse(candidate)) {
                name = candidate;
                return;
            }
        }
    }
    if (!isNameInUse(name)) {
        return;
    }
    // Each candidate starts from the name as asked, so a taken "Mill" becomes "Mill (1)", then
    // "Mill (2)", and not "Mill (1) (2)".
    const os::String asked = name;
    for (std::int32_t n = 1;; ++n) {
        os::String candidate = os::String::format(u"%ls (%d)", asked, n);
        if (!isNameInUse(candidate)) {
            name = candidate;
            return;
        }
    }
}

// Makes a waypoint outside the list, owned by the caller. A null name asks for a free number; a
// given one, even empty, is used as it is, without a check for duplicates.
Waypoint* WaypointStore::createWaypoint(const os::Point& position, const os::DateTime& time, float altitude,
                                        bool hasAltitude, const os::String* name,
                                        const os::String* description) const {
    auto* w = new Waypoint;
    w->flags = hasAltitude ? 0 : Waypoint::kNoAltitude;
    w->position = position;
    w->time = time;
    w->altitude = altitude;
    w->extraByte = 0;
    w->setType(Waypoint::kDefaultType);
    w->setLabelMode(1);
    if (name) {
        w->name = *name;
    } else {
        makeUniqueName(w->name);
    }
    if (description) {
        w->description = *description;
    }
    // In this order: applySpecialType recognizes only the untranslated words that normalizing
    // stores. For "Home" it then replaces the default type 18 with 221.
    w->normalizeSpecialName();
    w->applySpecialType();
    return w;
}

Waypoint* WaypointStore::create(const os::Point& position, const os::DateTime& time, float altitude,
                                bool hasAltitude, const os::String* name, const os::String* description,
                                bool add) {
    Waypoint* w = createWaypoint(position, time, altitude, hasAltitude, name, description);
    // When added, the result may be an older equal entry, with the new object already deleted.
    // Otherwise the caller owns it.
    return add ? addOrMerge(w) : w;
}

// Takes ownership of w, which must not be used afterwards except through the result. An equal
// entry keeps its place in the list and receives all contents, flags included, so a removed one
// becomes live again when w is live. The near chain is left to the caller.
Waypoint* WaypointStore::merge(Waypoint* w, bool& inserted) {
    if (Waypoint* twin = findEqual(*w)) {
        twin->assign(*w);
        delete w;
        inserted = false;
        return twin;
    }
    w->next = head_;
    head_ = w;
    inserted = true;
    return w;
}

Waypoint* WaypointStore::addOrMerge(Waypoint* w) {
    bool inserted = false;
    Waypoint* kept = merge(w, inserted);
    // Needed after a merge as well as after an insertion, since the entry may have received
    // another proximity.
    rebuildNearList();
    if (inserted) {
        notifyAdded(kept);
    }
    return kept;
}

// Takes over all the waypoints and leaves the vector empty. Null entries are passed over and
// removed ones deleted without being added. Neither the file nor the near chain is updated here.
void WaypointStore::addAll(std::vector<Waypoint*>& waypoints) {
    for (Waypoint*& w : waypoints) {
        if (!w || w->isRemoved()) {
            continue;
        }
        Waypoint* taken = w;
        // Merge has taken the object and may have deleted it; without the null the last loop would
        // delete it again.
        w = nullptr;
        bool inserted = false;
        Waypoint* kept = merge(taken, inserted);
        if (inserted) {
            notifyAdded(kept);
        }
    }
    for (Waypoint* w : waypoints) {
        delete w;
    }
    waypoints.clear();
}

// Listeners hear first, then the file is written, then the environment is told. Both notices go
// out whatever save returns.
void WaypointStore::commit() {
    notifyReloaded();
    save();
    if (environment_.changed) {
        environment_.changed();
    }
}

// --- Proximity ---------------------------------------------------------------------------------

float WaypointStore::lookAhead() const {
    // Gives the metres covered in one minute: km/h times 60 seconds times 0.2777778 m/s per km/h.
    // The 60 km/h assumed without a known speed make about 1000 m; the floor of 5 km/h keeps about
    // 83 m when standing still.
    float kmh = 60.0f;
    float speed = 0;
    if (environment_.position && environment_.position->currentSpeed(speed)) {
        kmh = std::max(speed, 5.0f);
    }
    return kmh * 60.0f * 0.2777778f;
}

void WaypointStore::rebuildNearList() {
    if (!environment_.position) {
        return;
    }
    const os::Point here = environment_.position->currentPosition();
    // The point 0,0 counts as no position yet, and the chain stays as it was.
    if (here.x == 0 && here.y == 0) {
        return;
    }
    const float ahead = lookAhead();
    // Unlinks each old entry, not just the head, so a waypoint that drops out keeps no link into
    // the new chain.
    for (Waypoint* w = nearHead_; w;) {
        Waypoint* next = w->nextNear;
        w->nextNear = nullptr;
        w = next;
    }
    nearHead_ = nullptr;
    for (Waypoint* w = head_; w; w = w->next) {
        if (w->isRemoved() || std::fabs(w->proximity) < 1.0f) {
            continue;
        }
        // Adds the distance that may be travelled before the next rebuild. With a proximity of 200
        // m and 1000 m ahead, a waypoint enters the chain below 1200 m; one left out is still at
        // least 200 m away after those 1000 m, so its alarm cannot be missed.
        if (os::geo::distance(here, w->position) < w->proximity + ahead) {
            w->nextNear = nearHead_;
            nearHead_ = w;
        }
    }
    nearReference_ = here;
    nearLookAhead_ = ahead;
}

// Meant to be called as the position changes. It walks the short near chain and rebuilds it only
// after the position has moved further than the look-ahead from where it was built.
void WaypointStore::checkProximity() {
    if (!environment_.position) {
        return;
    }
    const os::Point here = environment_.position->currentPosition();
    if (here.x == 0 && here.y == 0) {
        return;
    }
    // A look-ahead of 0 marks a chain that was never built or has been dropped.
    if (std::fabs(nearLookAhead_) < 1.0f || os::geo::distance(nearReference_, here) > nearLookAhead_) {
        rebuildNearList();
    }
    for (Waypoint* w = nearHead_; w; w = w->nextNear) {
        if (std::fabs(w->proximity) < 1.0f) {
            continue;
        }
        const float d = os::geo::distance(here, w->position);
        // The alarm sounds once per approach: going inside sets the flag, and the flag is cleared
        // only at kRearm times the proximity. Between the two limits nothing changes, so a
        // position wavering around the edge does not repeat the sound.
        if (d < w->proximity) {
            if ((w->flags & Waypoint::kProximityGiven) == 0) {
                w->flags |= Waypoint::kProximityGiven;
                // The environment's sound module comes first, then the application's. With neither
                // the approach still counts as announced.
                app::SoundModuleSeam* sound = environment_.sound;
                if (!sound && app::Application::instance()) {
                    sound = app::Application::instance()->soundModule();
                }
                if (sound) {
                    sound->enqueue(new app::ProximitySoundItem(static_cast<std::uint16_t>(w->type())), false);
                }
            }
        } else if (d >= kRearm * w->proximity) {
            w->flags &= ~Waypoint::kProximityGiven;
        }
    }
}

// Drops the chain but leaves the waypoints' proximity flags, so an alarm already given is not
// repeated by the next check.
void WaypointStore::resetProximity() {
    for (Waypoint* w = nearHead_; w;) {
        Waypoint* next = w->nextNear;
        w->nextNear = nullptr;
        w = next;
    }
    nearHead_ = nullptr;
    nearReference_ = os::Point();
    nearLookAhead_ = 0;
}

// --- Cloud -------------------------------------------------------------------------------------

void WaypointStore::exportToCloud(proto::cloud::Waypoints& message) const {
    message.Clear();
    for (Waypoint* w = head_; w; w = w->next) {
        if (!w->isRemoved()) {
            w->toProto(*message.add_waypoints());
        }
    }
}

void WaypointStore::replaceFromCloud(
    const google::protobuf::RepeatedPtrField<proto::cloud::Waypoint>& received) {
    // Makes the list match what was received: with A and B here and B and C received, B is
    // updated, A marked removed and C added. Waypoints are matched by position, type and name, so
    // a renamed one counts as removed and added.
    std::vector<Waypoint*> incoming;
    incoming.reserve(static_cast<std::size_t>(received.size()));
    // Passed as a name so that createWaypoint does not search for a free number; fromProto sets
    // the real name.
    const os::String empty;
    for (const proto::cloud::Waypoint& message : received) {
        Waypoint* w = createWaypoint(os::Point(), os::DateTime(true), 0, false, &empty, nullptr);
        w->fromProto(message);
        incoming.push_back(w);
    }
    const auto less = [](const Waypoint* a, const Waypoint* b) { return Waypoint::compare(*a, *b) < 0; };
    // Sorted by the comparison that lower_bound uses below; with another order the search could
    // miss matches.
    std::sort(incoming.begin(), incoming.end(), less);
    for (Waypoint* local = head_; local; local = local->next) {
        if (local->isRemoved()) {
            continue;
        }
        const auto found = std::lower_bound(incoming.begin(), incoming.end(), local, less);
        if (found != incoming.end() && Waypoint::compare(**found, *local) == 0) {
            // Copied before the received one is marked: assign takes the flags too, so the other
            // order would remove the local waypoint.
            local->assign(**found);
            (*found)->markRemoved();
        } else {
            local->markRemoved();
        }
    }
    // Received waypoints marked above have done their work and are deleted here; the rest are new
    // and go into the list.
    addAll(incoming);
    save();
    // Updated entries may have another proximity, and addAll leaves the near chain alone.
    rebuildNearList();
    notifyReloaded();
    if (environment_.redraw) {
        environment_.redraw();
    }
}

}  // namespace tracks
