/*
 * Turns what the setters have recorded into packet bodies, one for each successful nextPacket
 * call. The setters change flags, ids and buffers under the lock and notify nobody, so their
 * caller has to wake the connection. A request needs two flags, armed and server ready: sending it
 * uses up the first, while an entry list uses up the second. Bodies are put together in a byte
 * vector, low byte first, and then written to the stream in one piece.
 */
#include "services/traffic/JamRequestChannel.h"

#include "base/streams/Stream.h"
#include "services/traffic/JamDataSet.h"

namespace services::traffic {
namespace {

// Shifting makes the order independent of the machine: 0x0102 becomes 02 01.
void putU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void send(os::OutputStream& body, const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) body.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

}  // namespace

std::uint32_t jamRoutingProfileWord(const JamRoutingProfile& p) {
    // The mask keeps the class within its three bits, so that no value can spill into the
    // optimisation bit.
    std::uint32_t word = static_cast<std::uint32_t>(p.routingClass) & 7u;
    if (p.optimisation) word |= 1u << 3;
    if (p.avoidTollRoads) word |= 1u << 4;
    // Avoiding highways has no bit of its own and counts for class 2 alone. Class 2 with toll
    // roads and highways avoided and jams used gives 2 + 16 + 64 + 256 = 338.
    if (p.routingClass == 0 || p.routingClass == 1 || (p.routingClass == 2 && p.avoidHighways))
        word |= 1u << 6;
    if (p.avoidUnpavedRoads) word |= 1u << 7;
    if (p.useJams) word |= 1u << 8;
    return word;
}

JamRequestChannel::JamRequestChannel(JamRequestSource& source) : source_(source) {}

// Has to test the same conditions as nextPacket; if the two differed, a packet could wait
// unnoticed or be announced and not delivered.
bool JamRequestChannel::hasPackets() {
    os::MutexLock held(lock_);
    return !acknowledgements_.empty() || entryListPending_ || (armed_ && ready_);
}

// Delivers at most one packet and removes it from the pending state in the same locked step. On
// false, the body, version and type are left untouched.
bool JamRequestChannel::nextPacket(os::OutputStream& body, std::uint8_t& version, std::uint8_t& type) {
    os::MutexLock held(lock_);
    std::vector<std::uint8_t> bytes;
    if (!acknowledgements_.empty()) {
        const auto [id, code] = acknowledgements_.front();
        acknowledgements_.pop_front();
        putU32(bytes, id);
        bytes.push_back(code);
        send(body, bytes);
        version = 1;
        type = kAcknowledgement;
        return true;
    }
    if (entryListPending_) {
        // The list goes under the latest request id, which is 0 if no request was ever armed.
        putU32(bytes, requestId_);
        putU16(bytes, entryCount_);
        bytes.insert(bytes.end(), entries_.begin(), entries_.end());
        send(body, bytes);
        entryListPending_ = false;
        // Cleared again although sendEntryList did so: a ready report that came in between was not
        // the answer to this list.
        ready_ = false;
        version = 1;
        type = kEntryList;
        return true;
    }
    // The source is asked at sending time, not when the request is armed, and with the lock held,
    // so it must not wait for a thread that needs this channel.
    if (armed_ && ready_) {
        putU32(bytes, requestId_);
        bytes.push_back(fullData_ ? 1 : 0);
        putU32(bytes, source_.routingProfile());
        const os::Point at = source_.requestPosition();
        // The cast keeps negative coordinates as two's complement: -22 goes out as EA FF FF FF.
        putU32(bytes, static_cast<std::uint32_t>(at.x));
        putU32(bytes, static_cast<std::uint32_t>(at.y));
        send(body, bytes);
        armed_ = false;
        // Asking for everything holds for one request; the ready flag stays, so the next armed
        // request can follow directly.
        fullData_ = false;
        version = 2;
        type = kRequest;
        return true;
    }
    return false;
}

void JamRequestChannel::setFullData(bool full) {
    os::MutexLock held(lock_);
    fullData_ = full;
}

bool JamRequestChannel::fullData() {
    os::MutexLock held(lock_);
    return fullData_;
}

void JamRequestChannel::queueAcknowledgement(std::uint32_t requestId, std::uint8_t endCode) {
    os::MutexLock held(lock_);
    acknowledgements_.emplace_back(requestId, endCode);
}

std::uint32_t JamRequestChannel::pendingAcknowledgements() {
    os::MutexLock held(lock_);
    return static_cast<std::uint32_t>(acknowledgements_.size());
}

// Arming again before the request has gone out does not queue a second one: a single request goes,
// under the newer id.
std::uint32_t JamRequestChannel::armRequest() {
    os::MutexLock held(lock_);
    armed_ = true;
    return ++requestId_;
}

bool JamRequestChannel::isArmed() {
    os::MutexLock held(lock_);
    return armed_;
}

std::uint32_t JamRequestChannel::requestId() {
    os::MutexLock held(lock_);
    return requestId_;
}

void JamRequestChannel::setEntryList(const std::vector<JamLayerHeader>& headers) {
    os::MutexLock held(lock_);
    // The packet's count field has 16 bits, so entries past 65535 are left out.
    const std::size_t n = headers.size() < 0xFFFFu ? headers.size() : 0xFFFFu;
    entries_.clear();
    entries_.reserve(n * kEntrySize);
    for (std::size_t i = 0; i < n; ++i) {
        putU32(entries_, headers[i].stamp);
        putU16(entries_, headers[i].mapCode);
        entries_.push_back(headers[i].byte0);
        entries_.push_back(headers[i].byte1);
    }
    entryCount_ = static_cast<std::uint16_t>(n);
    hasEntryList_ = true;
}

// Collects the headers before the lock is taken; the overload it calls does the locking.
void JamRequestChannel::setEntryList(const JamDataSet& set) {
    std::vector<JamLayerHeader> headers;
    for (std::uint32_t i = 0; i < set.headerCount(); ++i) headers.push_back(*set.headerAt(i));
    setEntryList(headers);
}

bool JamRequestChannel::hasEntryList() {
    os::MutexLock held(lock_);
    return hasEntryList_;
}

// The entries are kept after sending, so a further call sends the same list again. If none was
// set, the packet carries a count of 0.
void JamRequestChannel::sendEntryList() {
    os::MutexLock held(lock_);
    entryListPending_ = true;
    ready_ = false;
}

void JamRequestChannel::setServerReady() {
    os::MutexLock held(lock_);
    ready_ = true;
}

bool JamRequestChannel::isServerReady() {
    os::MutexLock held(lock_);
    return ready_;
}

}  // namespace services::traffic
