/*
 * Turns packets from the server into changes of the event store. handlePacket checks version and
 * type, parseEventList reads a list completely and folds duplicates before the store is touched,
 * and applyList writes it as the next generation. Only after the commit does the map get redrawn
 * and the list callback run, so a list that fails to read or to store is not acknowledged.
 */
#include "services/traffic/roadevents/RoadEventsReceiver.h"

#include <map>
#include <set>
#include <utility>

#include "base/streams/DataReader.h"
#include "base/streams/Stream.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Exception.h"
#include "services/traffic/roadevents/RoadEventGrid.h"
#include "services/traffic/roadevents/RoadEventsService.h"
#include "services/traffic/roadevents/RoadEventsStore.h"
#include "services/transport/TalkExceptions.h"
#include "services/transport/TalkString.h"

namespace services::traffic {

namespace {

// The smallest added event: the grid point, type, lanes, time and an empty
// text's length.
constexpr std::uint64_t kMinAddedBytes = 4 + 4 + 1 + 1 + 4 + 2;
// Two grid coordinates of 4 bytes each.
constexpr std::uint64_t kRemovedBytes = 8;

// Bytes left in the packet; counts are checked against them before
// anything is reserved.
std::uint64_t remaining(os::InputStream& packet) {
    // A position that is unknown or past the end counts as nothing left, which also keeps the
    // unsigned subtraction from wrapping.
    const std::int64_t at = packet.tell();
    const std::uint64_t size = packet.size();
    return at < 0 || static_cast<std::uint64_t>(at) > size ? 0 : size - static_cast<std::uint64_t>(at);
}

void readExactly(os::InputStream& packet, void* buffer, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (count != 0) {
        const std::uint32_t got = packet.read(out, count);
        // The stream ended inside a field; throwing here spares each caller a check of its own.
        if (got == 0) throw PacketParsingException();
        out += got;
        count -= got;
    }
}

std::uint8_t read8(os::InputStream& packet) {
    std::uint8_t b = 0;
    readExactly(packet, &b, 1);
    return b;
}

std::uint16_t read16(os::InputStream& packet) {
    std::uint8_t b[2];
    readExactly(packet, b, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t read32(os::InputStream& packet) {
    std::uint8_t b[4];
    readExactly(packet, b, 4);
    // Widened before shifting, so that a top byte of 0x80 or more does not reach the sign bit of
    // an int.
    return b[0] | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
}

os::Point readPosition(os::InputStream& packet) {
    GridPoint grid;
    grid.x = read32(packet);
    grid.y = read32(packet);
    return fromGrid(grid);
}

// A pair has the ordering that the set and map below need.
std::pair<std::int32_t, std::int32_t> keyOf(const os::Point& p) { return {p.x, p.y}; }

}  // namespace

RoadEventsReceiver::RoadEventsReceiver(RoadEventsStore& store, RoadEventsHost& host, ListCallback onList)
    : store_(store), host_(host), onList_(std::move(onList)) {}

RoadEventList RoadEventsReceiver::parseEventList(os::InputStream& packet) {
    RoadEventList list;
    list.id = read32(packet);
    // Only 1 means replace; other values count as an ordinary list.
    list.replace = read8(packet) == 1;

    const std::uint16_t addedCount = read16(packet);
    // The 2 is the removal count that must still follow: three events need 3 * 16 + 2 = 50 bytes.
    // The sum is made in 64 bits, and the check bounds the reservation below.
    if (addedCount * kMinAddedBytes + 2 > remaining(packet)) throw PacketParsingException();
    std::vector<RoadEventList::Added> added;
    added.reserve(addedCount);
    // Reads from the same packet stream, so each text is taken up where the plain reads stopped.
    os::DataReader reader(packet);
    for (std::uint32_t i = 0; i < addedCount; ++i) {
        RoadEventList::Added event;
        event.position = readPosition(packet);
        event.description.kind = read8(packet);
        // One event out of range refuses the whole list, including those already read.
        if (event.description.kind == 0 || event.description.kind > kMaxEventType)
            throw PacketParsingException();
        event.description.lanes = read8(packet);
        event.description.readOnly = 0;
        event.description.time = read32(packet);
        event.description.text = TalkString::read16(reader);
        added.push_back(std::move(event));
    }

    const std::uint16_t removedCount = read16(packet);
    if (removedCount * kRemovedBytes > remaining(packet)) throw PacketParsingException();
    list.removed.reserve(removedCount);
    for (std::uint32_t i = 0; i < removedCount; ++i) list.removed.push_back(readPosition(packet));

    // One change per position: the last addition of a position stands, and
    // a removed position is not added back.
    std::set<std::pair<std::int32_t, std::int32_t>> removed;
    for (const os::Point& p : list.removed) removed.insert(keyOf(p));
    std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> last;
    // A later index overwrites an earlier one. For positions A, B, A the map ends with A at 2 and
    // B at 1, so the loop below skips entry 0 and keeps the order of the rest.
    for (std::size_t i = 0; i < added.size(); ++i) last[keyOf(added[i].position)] = i;
    for (std::size_t i = 0; i < added.size(); ++i) {
        const auto key = keyOf(added[i].position);
        if (last[key] == i && removed.count(key) == 0) list.added.push_back(std::move(added[i]));
    }
    return list;
}

void RoadEventsReceiver::handlePacket(os::InputStream& packet, std::uint8_t version, std::uint8_t type,
                                      std::int32_t length) {
    // Comes before the version and type checks, so an empty body passes whatever those say.
    if (length == 0) return;
    if (version != kVersion) throw WrongPacketVersionException(4);
    if (type == kNotice) {
        // The first four bytes of a notice are read only to get past them.
        read32(packet);
        if (read8(packet) == kTooOften) {
            if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
                application->postMessage(RoadEventsService::kTooOftenMessage, 0);
        }
        return;
    }
    if (type != kEventList) throw PacketParsingException();
    const RoadEventList list = parseEventList(packet);
    try {
        applyList(list);
    } catch (const PacketParsingException&) {
        throw;
    } catch (const os::IOException&) {
        // The store could not take the list: it is dropped like a packet
        // that does not read, unacknowledged, and the talk goes on.
        throw PacketParsingException();
    }
}

// Clearing has to come before the additions, or it would drop them too. Additions and removals
// share no position after parsing, so their order does not affect each other.
void RoadEventsReceiver::applyList(const RoadEventList& list) {
    RoadEventWriter& next = store_.next();
    if (list.replace) next.clear();
    for (const RoadEventList::Added& event : list.added) next.addEvent(event.position, event.description);
    for (const os::Point& position : list.removed) next.removeEvent(position);
    // What the server counted, before duplicates were folded.
    const bool changes = !list.added.empty() || !list.removed.empty();
    // Folding cannot empty a list that had entries: an addition gives way only to a later one at
    // its position or to a removal. A list without either is committed unmarked, even if it asked
    // to replace.
    if (changes) next.markChanged();
    store_.commit();
    // After the commit, so that the redraw finds the new events.
    if (changes) host_.redrawMap();
    // Last, so that an exception from the store leaves the list unacknowledged. The callback may
    // be empty.
    if (onList_) onList_(list.id, 0);
}

}  // namespace services::traffic
