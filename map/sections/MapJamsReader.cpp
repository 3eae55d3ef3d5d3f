/*
 * Hands one traffic packet to the reader that fits the map: jam data goes to the engine reader
 * held in one process-wide atomic pointer, overlay packets to the reader the object owns. Both
 * paths return with output untouched when the source has no data. The installed jam data reader
 * has to stay alive while a call uses it, since the pointer is loaded once per packet.
 */
#include "map/sections/MapJamsReader.h"

#include <atomic>

#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "map/formats/decoding/DataLimits.h"

namespace map {

namespace {

std::atomic<RoutingJams*> g_routingJams{nullptr};

}  // namespace

// table must not be null, because links_ dereferences table_ during construction; invoke checks
// this first.
RoutingJamsInput::RoutingJamsInput(std::unique_ptr<os::InputStream> table, JamsPacketSource& source,
                                   os::InputStream& packet, const os::String& name)
    : table_(std::move(table)), links_(*table_), source_(source), packet_(packet), name_(name) {}

RoutingJamsInput::~RoutingJamsInput() = default;

void RoutingJams::install(RoutingJams* jams) { g_routingJams.store(jams); }

RoutingJams* RoutingJams::installed() { return g_routingJams.load(); }

MapJamsReader::MapJamsReader(os::StreamSource& provider, std::uint32_t position, std::uint32_t size,
                             const os::String& name)
    : provider_(provider.clone()), position_(position), size_(size), name_(name) {
    if (!provider_) throwMapFormat();
}

MapJamsReader::~MapJamsReader() = default;

void MapJamsReader::invoke(JamsPacketSource& source, RoutingJamsOutput& output) {
    os::InputStream* packet = source.packetData();
    if (packet == nullptr) return;
    RoutingJams* jams = RoutingJams::installed();
    if (jams == nullptr) return;
    // Opened after both early returns, so a packet that cannot be read costs no stream.
    std::unique_ptr<os::InputStream> table(provider_->openStream(position_, size_));
    if (!table) throwMapFormat();
    // Every packet reads the table through a stream of its own, so nothing
    // of one packet's reading is left for the next.
    RoutingJamsInput input(std::move(table), source, *packet, name_);
    // input is built outside the try, so errors from recognising the table keep their own type.
    try {
        jams->readData(input, output);
    } catch (const routing::jams::JamFormatException&) {
        throw routing::RoutingJamsFormatException(u"Routing jams packet is invalid");
    }
}

void OverlayJamsReader::invoke(JamsPacketSource& source, RoutingJamsOutput&) {
    os::InputStream* packet = source.packetData();
    if (packet == nullptr) return;
    reader_.invoke(source, *packet);
}

}  // namespace map
