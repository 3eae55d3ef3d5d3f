/*
 * Takes the packets of a jam transfer one at a time, drops those that do not name the open
 * request, and turns the others into listener calls, levels in the target set or bytes in the
 * record buffer. A result packet restarts the sequence numbers at 0; jam bits and record data must
 * then arrive in order, and the packet flagged last closes the request. Jam bits go through
 * parseJamBits, which reads the layer sections, and parseRun, which reads the ids of one level.
 * Listener and target each have their own mutex, held while they are in use, so another thread
 * replacing one waits until that use is over.
 */
#include "services/traffic/JamPacketHandler.h"

#include <bit>
#include <memory>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "map/formats/decoding/PrefixCodeTable.h"
#include "services/traffic/JamDataSet.h"
#include "services/traffic/JamProtocolListener.h"
#include "services/transport/TalkExceptions.h"

namespace services::traffic {
namespace {

// Fields of a packet body; a body that ends before a field is a packet that
// cannot be parsed.
class Body {
public:
    // A negative length counts as 0, so the first field asked of such a body throws.
    Body(os::InputStream& in, std::int32_t length)
        : in_(in), length_(length < 0 ? 0 : std::uint32_t(length)) {}

    std::uint8_t byte() {
        std::uint8_t b = 0;
        take(&b, 1);
        return b;
    }
    std::uint32_t u32() {
        std::uint8_t b[4] = {};
        take(b, 4);
        return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
               std::uint32_t(b[3]) << 24;
    }
    // The bytes of the body not read yet, as far as the stream holds them.
    std::uint32_t left() const { return length_ > used_ ? length_ - used_ : 0; }
    bool atEnd() const { return left() == 0; }
    // Exactly n bytes into out; fewer throw os::IOException "IO Exception".
    void rest(std::uint8_t* out, std::uint32_t n) {
        std::uint32_t got = 0;
        // One read may give fewer bytes than asked for, so the loop goes on until n are there; a
        // read of 0 bytes means the stream has ended.
        while (got < n) {
            const std::uint32_t k = in_.read(out + got, n - got);
            if (k == 0) break;
            got += k;
        }
        used_ += got;
        if (got < n) throw os::IOException(u"IO Exception", -1);
    }

private:
    void take(std::uint8_t* out, std::uint32_t n) {
        // Both the length the packet claims and the bytes the stream gives must cover the field.
        // The length is tested first, so a field beyond it takes nothing from the stream.
        if (left() < n || in_.read(out, n) != n) throw PacketParsingException();
        used_ += n;
    }

    os::InputStream& in_;
    std::uint32_t length_;
    std::uint32_t used_ = 0;
};

// Bit positions counted from the start of the stream.
std::int64_t bitAt(const os::BitReader& r) { return (r.basePosition + r.wordOffset) * 8 + r.bitPosition; }

class BitStream {
public:
    BitStream(const std::uint8_t* data, std::size_t size)
        : stream_(data, static_cast<std::uint32_t>(size)),
          bits_(stream_, 0),
          end_(static_cast<std::int64_t>(size) * 8) {}

    // Gives 0 once a read has passed the end: the result is unsigned, and a negative difference
    // would look like a huge number of bits still to read.
    std::uint64_t left() const {
        const std::int64_t at = bitAt(bits_);
        return at >= end_ ? 0 : static_cast<std::uint64_t>(end_ - at);
    }
    // A table or code read that ran past the end took zeros that are not
    // there.
    bool overran() const { return bitAt(bits_) > end_; }
    std::uint32_t read(std::uint32_t n) { return bits_.read(n); }
    os::BitReader& reader() { return bits_; }

private:
    os::CMemoryInputStream stream_;
    os::BitReader bits_;
    std::int64_t end_;
};

bool cancelled(os::Event* cancel) { return cancel != nullptr && cancel->isSet(); }

// The widest delta a bit reader can take in one read.
constexpr std::uint32_t kWidestDelta = 32;

// One run: false when the stream must stop (a width the table does not
// cover, or bits that are not there).
bool parseRun(BitStream& bits, JamLayer& layer, std::uint32_t k, os::Event* cancel) {
    const std::uint32_t idWidth = layer.idWidth();
    if (bits.left() < idWidth) return true;
    std::uint32_t id = bits.read(idWidth);
    const std::uint32_t removal = layer.levelCount();
    while (!cancelled(cancel)) {
        // With K = 5, codes 0 to 4 set that level and code 5 takes the level away.
        if (k == removal)
            layer.removeLevel(id);
        else
            layer.setLevel(id, static_cast<std::uint8_t>(k));
        if (bits.left() < 4) return true;
        const map::PrefixCodeTable* widths = layer.deltaWidths();
        // Without a table no delta can be read, so the run is just its first id and the next bits
        // are taken as a level code.
        if (widths == nullptr) return true;
        std::uint32_t n = 0;
        try {
            n = widths->decode(bits.reader()) & 0xFFFFu;
        } catch (const os::IOException&) {
            return false;
        }
        // A width made from bits past the end is no real width, and one above 32 does not fit a
        // single read; in both cases the position in the stream means nothing any more.
        if (bits.overran() || n > kWidestDelta) return false;
        if (bits.left() < n) return true;
        const std::uint32_t delta = bits.read(n);
        if (delta == 0) return true;
        // Each delta counts from the id before it: first id 100 with deltas 5 and 200 gives 100,
        // 105 and 305.
        id += delta;
    }
    return true;
}

}  // namespace

JamPacketHandler::JamPacketHandler(JamRequestOwner* owner) : owner_(owner) {}

JamPacketHandler::~JamPacketHandler() = default;

void JamPacketHandler::setListener(JamProtocolListener* listener) {
    os::MutexLock held(listenerLock_);
    listener_ = listener;
}

void JamPacketHandler::setTarget(JamDataSet* target) {
    os::MutexLock held(targetLock_);
    target_ = target;
}

JamDataSet* JamPacketHandler::target() {
    os::MutexLock held(targetLock_);
    return target_;
}

void JamPacketHandler::handlePacket(os::InputStream& packet, std::uint8_t version, std::uint8_t type,
                                    std::int32_t length) {
    Body body(packet, length);
    const std::uint32_t id = body.u32();
    // The id is compared before version and type are looked at, so a packet of another request is
    // dropped without throwing for either.
    if (id != requestId_) return;
    switch (type) {
    case kResult: {
        if (version > 2) throw WrongPacketVersionException(kService);
        const std::int32_t code = body.byte();
        expectedSequence_ = 0;
        // A result opens a transfer: records of one that never finished must
        // not run into it.
        records_.clear();
        records_.shrink_to_fit();
        std::uint8_t score = 0;
        std::uint32_t radius = kDefaultRadius;
        // Only these codes are followed by a score, and from version 2 on by a radius too. With
        // other codes the listener gets score 0 and the default radius.
        if (code == 0 || code == 5 || code == 6) {
            score = body.byte();
            if (version >= 2) radius = body.u32();
        }
        os::MutexLock held(listenerLock_);
        if (listener_ != nullptr) listener_->onResult(code, score, radius);
        return;
    }
    case kJamBits: {
        if (!checkSequence(body.byte())) return;
        const bool last = body.byte() != 0;
        // Nothing after the flag means the server has no levels to send; the request ends here
        // whether or not the flag was set.
        if (body.atEnd()) {
            expectedSequence_ = 0;
            endRequest(kJamTransferNoData);
            requestEnded();
            return;
        }
        std::vector<std::uint8_t> bits(body.left());
        body.rest(bits.data(), static_cast<std::uint32_t>(bits.size()));
        {
            // Held for the whole decode, so the target cannot be exchanged while levels are being
            // written into it.
            os::MutexLock held(targetLock_);
            if (target_ != nullptr) parseJamBits(bits.data(), bits.size(), *target_, &cancel_);
        }
        // A cancelled decode leaves the request open even on the last packet, as its levels may be
        // incomplete.
        if (!cancel_.isSet() && last) finish();
        return;
    }
    case kRecordData: {
        if (!checkSequence(body.byte())) return;
        const bool last = body.byte() != 0;
        const std::uint32_t n = body.left();
        // Tested before the buffer grows, so a length larger than the packet neither allocates
        // memory nor leaves unfilled bytes among the records.
        if (packet.size() < static_cast<std::uint64_t>(packet.tell()) + n)
            throw os::IOException(u"IO Exception", -1);
        const std::size_t at = records_.size();
        records_.resize(at + n);
        body.rest(records_.data() + at, n);
        if (last) finish();
        return;
    }
    case kServerState: {
        const std::uint8_t state = body.byte();
        os::MutexLock held(listenerLock_);
        if (listener_ != nullptr) listener_->onServerState(state);
        return;
    }
    default:
        throw PacketParsingException();
    }
}

bool JamPacketHandler::checkSequence(std::uint8_t sequence) {
    if (sequence == expectedSequence_) {
        // The number is one byte and wraps, so 0 is expected after 255.
        ++expectedSequence_;
        return true;
    }
    // The listener hears of this end, but the owner's requestEnded is not called.
    endRequest(kJamTransferOutOfSequence);
    return false;
}

void JamPacketHandler::finish() {
    expectedSequence_ = 0;
    {
        // This scope gives the lock back before endRequest, which takes it again.
        os::MutexLock held(listenerLock_);
        if (!records_.empty() && listener_ != nullptr) listener_->takeRecords(records_);
    }
    // The listener gets the buffer by reference and may swap it out, so whatever it left there is
    // dropped.
    records_.clear();
    records_.shrink_to_fit();
    endRequest(kJamTransferCompleted);
    requestEnded();
}

void JamPacketHandler::endRequest(std::int32_t code) {
    const std::uint32_t id = requestId_;
    // Closed before the listener is told, so a new id set from within onTransferDone is not
    // overwritten.
    requestId_ = kNoRequest;
    if (code != kJamTransferCompleted) {
        records_.clear();
        records_.shrink_to_fit();
    }
    os::MutexLock held(listenerLock_);
    if (listener_ != nullptr) listener_->onTransferDone(id, code);
}

void JamPacketHandler::requestEnded() {
    if (owner_ != nullptr) owner_->requestEnded();
}

void JamPacketHandler::parseJamBits(const std::uint8_t* data, std::size_t size, JamDataSet& target,
                                    os::Event* cancel) {
    os::MutexLock held(target.lock());
    target.setUpdating(true);

    BitStream bits(data, size);
    const std::uint32_t layers = target.headerCount();
    // Wide enough for the count itself, so there is always an index that ends the stream: 5 layers
    // take 3 bits, 8 take 4.
    const std::uint32_t indexWidth = static_cast<std::uint32_t>(std::bit_width(layers));
    while (!cancelled(cancel)) {
        // A section needs its index and at least the parameter flag after it, hence <= and not <.
        if (bits.left() <= indexWidth) return;
        const std::uint32_t index = bits.read(indexWidth);
        if (index >= layers) return;
        JamLayer* layer = target.layerAt(index);
        if (layer == nullptr) layer = target.createLayerAt(index);
        if (layer == nullptr) return;

        // When the flag is 0 the layer keeps the parameters an earlier section or packet gave it.
        if (bits.read(1) != 0) {
            // The fixed fields take 4 * 6 + 5 = 29 bits.
            if (bits.left() < 29) return;
            const std::uint8_t t1 = static_cast<std::uint8_t>(bits.read(6));
            const std::uint8_t t2 = static_cast<std::uint8_t>(bits.read(6));
            const std::uint8_t t3 = static_cast<std::uint8_t>(bits.read(6));
            layer->setThresholds(t1, t2, t3);
            const std::uint8_t k = static_cast<std::uint8_t>(bits.read(6));
            const std::uint8_t idWidth = static_cast<std::uint8_t>(bits.read(5));
            auto table = std::make_unique<map::PrefixCodeTable>();
            try {
                if (!table->read(bits.reader(), 1)) return;
            } catch (const os::IOException&) {
                return;
            }
            if (bits.overran()) return;
            // Level count, id width and table are stored together once the table has been read
            // whole; the thresholds are already set by then and stay even if the table fails.
            layer->setLevelCount(k);
            layer->setIdWidth(idWidth);
            layer->setDeltaWidths(std::move(table));
        }

        const std::uint32_t removal = layer->levelCount();
        // K + 1 must fit, as it ends the section: K = 5 gives codes up to 6 in 3 bits.
        const std::uint32_t codeWidth = static_cast<std::uint32_t>(std::bit_width(removal + 1));
        while (!cancelled(cancel)) {
            if (bits.left() < codeWidth) break;
            const std::uint32_t k = bits.read(codeWidth);
            if (k == removal + 1) break;
            if (!parseRun(bits, *layer, k, cancel)) return;
        }
    }
}

}  // namespace services::traffic
