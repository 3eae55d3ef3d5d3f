/*
 * Queues presence records as outgoing packets and turns each into bytes when it is written. The
 * packet holds its own copy of the record, so the caller's record may change or go away between
 * sendPresence and the write.
 */
#include "services/friends/protocol/PresenceConnection.h"

#include <memory>

#include "base/streams/DataWriter.h"

namespace services {
namespace {

class PresencePacket final : public OutgoingPacket {
public:
    explicit PresencePacket(const PresenceRecord& record) : record_(record) {}

    std::uint8_t write(os::OutputStream& stream, std::uint8_t& version) override {
        os::DataWriter writer(stream);
        // The mask goes first because nothing else tells the reader which parts follow: interval
        // and position together give 1 | 2 = 3.
        const std::uint8_t mask = (record_.hasInterval ? 1 : 0) | (record_.hasPosition ? 2 : 0);
        writer.writeBytes(&mask, 1);
        if (record_.hasInterval) writer.writeU32(record_.interval);
        if (record_.hasPosition) {
            const std::uint8_t gps = record_.gpsPosition ? 1 : 0;
            writer.writeBytes(&gps, 1);
            if (!record_.gpsPosition) {
                writer.writeU32(record_.x);
                writer.writeU32(record_.y);
            }
        }
        version = 1;
        return PresenceConnection::kPresenceType;
    }

private:
    PresenceRecord record_;
};

}  // namespace

void PresenceConnection::sendPresence(const PresenceRecord& record) {
    queue(std::make_unique<PresencePacket>(record));
}

}  // namespace services
