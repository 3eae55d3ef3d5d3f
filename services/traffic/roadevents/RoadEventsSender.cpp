/*
 * Holds what the road events service has to send and turns it into packet bodies, one for each
 * call of nextPacket. The setters only change state under lock_; nextPacket takes one piece of
 * that state, writes it and clears it, so that it is not written again. An update request waits
 * until the action and the acknowledgements are gone, and so carries the full-list wish left by
 * the last acknowledgement sent.
 */
#include "services/traffic/roadevents/RoadEventsSender.h"

#include <string>

#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/text/Encoding.h"
#include "services/traffic/roadevents/RoadEventGrid.h"

namespace services::traffic {

RoadEventsSender::RoadEventsSender(RoadEventsHost& host, bool fullListWanted)
    : host_(host), fullListWanted_(fullListWanted) {}

void RoadEventsSender::setAction(const RoadEventAction& action) {
    os::MutexLock guard(lock_);
    action_ = action;
    updatePending_ = true;
}

void RoadEventsSender::setUpdatePending() {
    os::MutexLock guard(lock_);
    updatePending_ = true;
}

void RoadEventsSender::queueAcknowledgement(std::uint32_t listId, std::uint8_t flag) {
    os::MutexLock guard(lock_);
    acknowledgements_.push_back({listId, flag});
}

bool RoadEventsSender::hasPackets() {
    os::MutexLock guard(lock_);
    return updatePending_ || action_.action != RoadEventAction::kNone || !acknowledgements_.empty();
}

bool RoadEventsSender::fullListWanted() {
    os::MutexLock guard(lock_);
    return fullListWanted_;
}

bool RoadEventsSender::updatePending() {
    os::MutexLock guard(lock_);
    return updatePending_;
}

RoadEventAction RoadEventsSender::pendingAction() {
    os::MutexLock guard(lock_);
    return action_;
}

// Runs with lock_ held by nextPacket, since it reads action_ and advances sequence_. A
// confirmation or rejection ends after the action byte; only a new event goes on with type, lanes
// and text.
void RoadEventsSender::writeAction(os::OutputStream& body) {
    os::DataWriter writer(body);
    const GridPoint grid = toGrid(action_.position);
    writer.writeU32(sequence_++);
    writer.writeU32(grid.x);
    writer.writeU32(grid.y);
    body.writeByte(static_cast<std::uint8_t>(action_.action));
    if (action_.action != RoadEventAction::kNewEvent) return;
    body.writeByte(static_cast<std::uint8_t>(action_.description.kind));
    body.writeByte(action_.description.lanes);
    std::string text = os::toUtf8String(action_.description.text);
    // text[cut] is the first byte dropped; a continuation byte there means that its character
    // began earlier. A three-byte character starting at 65533 has such a byte at 65534, so the cut
    // moves back to 65533.
    if (text.size() > kMaxDescriptionBytes) {
        // Cut before the character that does not fit whole.
        std::size_t cut = kMaxDescriptionBytes;
        while (cut > 0 && (static_cast<std::uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    writer.writeU16(static_cast<std::uint16_t>(text.size() + 1));
    writer.writeBytes(text.data(), static_cast<std::uint32_t>(text.size()));
    body.writeByte(0);
}

bool RoadEventsSender::nextPacket(os::OutputStream& body, std::uint8_t& version, std::uint8_t& type) {
    os::MutexLock guard(lock_);
    os::DataWriter writer(body);
    if (action_.action != RoadEventAction::kNone) {
        version = kVersion;
        type = kUserAction;
        writeAction(body);
        action_ = RoadEventAction();
        return true;
    }
    if (!acknowledgements_.empty()) {
        const Acknowledgement ack = acknowledgements_.front();
        acknowledgements_.pop_front();
        version = kVersion;
        type = kAcknowledgement;
        writer.writeU32(ack.listId);
        body.writeByte(ack.flag);
        fullListWanted_ = ack.flag != 0;
        return true;
    }
    if (updatePending_) {
        // The host is asked only now, so the request carries the position at sending time. The
        // call is made with lock_ held.
        const os::Point position = host_.updatePosition();
        version = kVersion;
        type = kUpdateRequest;
        writer.writeU32(sequence_++);
        body.writeByte(fullListWanted_ ? 1 : 0);
        writer.writeU32(static_cast<std::uint32_t>(position.x));
        writer.writeU32(static_cast<std::uint32_t>(position.y));
        updatePending_ = false;
        return true;
    }
    return false;
}

}  // namespace services::traffic
