// Readers of the traffic packets that refer to one map's road graph.  Maps
// with graph versions up to 26 get jam data packets ("YJRD"), which the
// routing engine's jam data reader reads against the map's jam link table;
// later maps get overlay packets ("YOVR", OverlayPackets.h).  The traffic
// code holds either through JamsPacketReader and calls it the same way.
#pragma once

#include <cstdint>
#include <memory>

#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "map/sections/JamLinkTables.h"
#include "map/sections/OverlayPackets.h"

namespace os {
class InputStream;
class StreamSource;
}  // namespace os

namespace map {

// What the jam data reader fills; the routing engine defines it.
class RoutingJamsOutput;

// One traffic packet as the traffic code hands it to a map's reader.
class JamsPacketSource : public OverlaySource {
public:
    // The packet's bytes, from its start; null when the source has none.
    virtual os::InputStream* packetData() = 0;
};

class JamsPacketReader {
public:
    virtual ~JamsPacketReader() = default;
    // Reads the source's packet: jam data into output, overlay packets into
    // the source's receiver.  A packet the reader rejects throws
    // routing::RoutingJamsFormatException ("Routing jams packet is
    // invalid"); stream errors and a damaged jam link table
    // (MapFormatException) pass unchanged.
    virtual void invoke(JamsPacketSource& source, RoutingJamsOutput& output) = 0;
};

// What the jam data reader gets for one packet: the map's jam link table,
// the packet and the reader's name.
class RoutingJamsInput {
public:
    // Recognises the table's form at the start of table.
    RoutingJamsInput(std::unique_ptr<os::InputStream> table, JamsPacketSource& source,
                     os::InputStream& packet, const os::String& name);
    ~RoutingJamsInput();
    RoutingJamsInput(const RoutingJamsInput&) = delete;
    RoutingJamsInput& operator=(const RoutingJamsInput&) = delete;

    JamLinkTableHolder& links() { return links_; }
    JamsPacketSource& source() { return source_; }
    os::InputStream& packet() { return packet_; }
    const os::String& name() const { return name_; }

private:
    // The table's stream outlives the holder that reads it.
    std::unique_ptr<os::InputStream> table_;
    JamLinkTableHolder links_;
    JamsPacketSource& source_;
    os::InputStream& packet_;
    os::String name_;
};

// The routing engine's jam data reader, installed at start (not owned);
// until one is installed, map jams packets deliver nothing.
class RoutingJams {
public:
    virtual ~RoutingJams() = default;
    // Reads a "YJRD" block of input's packet (version at most 2) into
    // output; a malformed block throws routing::jams::JamFormatException.
    virtual void readData(RoutingJamsInput& input, RoutingJamsOutput& output) = 0;

    // Null removes it.
    static void install(RoutingJams* jams);
    static RoutingJams* installed();
};

// The reader of jam data packets for one map: it remembers where the map's
// jam link table lies and opens it afresh for every packet.
class MapJamsReader final : public JamsPacketReader {
public:
    // size 0 reads the table to the end of the map.  Keeps a copy of
    // provider, so it may outlive the map; throws MapFormatException when
    // the provider gives no copy.
    MapJamsReader(os::StreamSource& provider, std::uint32_t position, std::uint32_t size,
                  const os::String& name);
    ~MapJamsReader() override;

    void invoke(JamsPacketSource& source, RoutingJamsOutput& output) override;

    std::uint32_t position() const { return position_; }
    std::uint32_t size() const { return size_; }
    const os::String& name() const { return name_; }

private:
    std::unique_ptr<os::StreamSource> provider_;
    std::uint32_t position_;
    std::uint32_t size_;
    os::String name_;
};

// The overlay packet reader behind the common interface: the packet is the
// source's data, and output is not used.
class OverlayJamsReader final : public JamsPacketReader {
public:
    OverlayJamsReader(RoadGraphDataRef& graph, MapSectionContext& context, os::StreamSource& provider,
                      std::uint32_t requestMask)
        : reader_(graph, context, provider, requestMask) {}

    void invoke(JamsPacketSource& source, RoutingJamsOutput& output) override;

private:
    OverlayPacketReader reader_;
};

}  // namespace map
