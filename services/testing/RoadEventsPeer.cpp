/*
 * Builds the little-endian bodies of event lists and notices, and takes apart the packets a client
 * sends so that tests can look at them. A packet comes in through the handler set by the
 * constructor, is read field by field with a BodyReader, and ends either in the record for its
 * type or in the malformed count. One mutex guards the records, that count and the prepared
 * answer; the waits test their conditions under it and the getters return copies made under it. An
 * answer is copied under the lock but sent after its release.
 */
#include "services/testing/RoadEventsPeer.h"

#include <chrono>

#include "services/testing/TalkPeer.h"

namespace services::testing {

namespace {

void put8(std::string& out, std::uint8_t value) { out.push_back(static_cast<char>(value)); }

// The low byte goes first, so 0x1234 is written as 34 12.
void put16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads little-endian fields off a body; a read past its end sets failed.
class BodyReader {
public:
    explicit BodyReader(const std::string& body) : body_(body) {}
    // Takes one to four bytes. A read past the end returns 0 and leaves the position alone, but
    // failed_ stays set, so callers can read all fields in a row and ask whole() once at the end.
    std::uint32_t take(int bytes) {
        if (at_ + bytes > body_.size()) {
            failed_ = true;
            return 0;
        }
        std::uint32_t value = 0;
        // Going from the last byte down puts the first byte lowest: 34 12 gives 0x12, then 0x1234.
        // The cast keeps bytes of 0x80 and above from being sign-extended.
        for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(body_[at_ + i]);
        at_ += bytes;
        return value;
    }
    std::string text(std::size_t length) {
        if (at_ + length > body_.size()) {
            failed_ = true;
            return std::string();
        }
        std::string out = body_.substr(at_, length);
        at_ += length;
        return out;
    }
    // Every byte read, none missing.
    bool whole() const { return !failed_ && at_ == body_.size(); }

private:
    // Only a reference is kept, so the body must outlive the reader.
    const std::string& body_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

}  // namespace

// An empty list takes 9 bytes, each event adds 16 and its text, and each removed position adds 8.
// One event with the text "Jam" and one removal make 9 + 19 + 8 = 36.
std::string RoadEventsPeer::encodeList(const List& list) {
    std::string body;
    put32(body, list.id);
    put8(body, list.replace ? 1 : 0);
    // The count has 16 bits while the loop writes every event, so a list may hold at most 65535 of
    // them; the same bound holds for a text's bytes and for the removed positions.
    put16(body, static_cast<std::uint16_t>(list.added.size()));
    for (const Event& event : list.added) {
        put32(body, event.gridX);
        put32(body, event.gridY);
        put8(body, event.type);
        put8(body, event.lanes);
        put32(body, event.time);
        put16(body, static_cast<std::uint16_t>(event.text.size()));
        body += event.text;
    }
    put16(body, static_cast<std::uint16_t>(list.removed.size()));
    for (const Position& position : list.removed) {
        put32(body, position.gridX);
        put32(body, position.gridY);
    }
    return body;
}

std::string RoadEventsPeer::encodeNotice(std::uint8_t status, std::uint32_t unused) {
    std::string body;
    put32(body, unused);
    put8(body, status);
    return body;
}

// The handler captures this, so the object must stay at its address for as long as it is
// registered; the deleted copies and the destructor's reset go with that.
RoadEventsPeer::RoadEventsPeer(TalkPeer& peer) : peer_(peer) {
    peer_.setHandler(kService, [this](TalkPeer&, const TalkPeerPacket& packet) { onPacket(packet); });
}

RoadEventsPeer::~RoadEventsPeer() { peer_.setHandler(kService, nullptr); }

void RoadEventsPeer::answerUpdatesWith(std::optional<List> list) {
    std::lock_guard<std::mutex> guard(lock_);
    answer_ = std::move(list);
}

// Does not take lock_, which lets onPacket call it once its own guard is gone.
bool RoadEventsPeer::sendList(const List& list) {
    TalkPeerPacket packet;
    packet.service = kService;
    packet.type = kEventList;
    packet.version = kVersion;
    packet.body = encodeList(list);
    return peer_.sendPacket(packet);
}

bool RoadEventsPeer::sendNotice(std::uint8_t status) {
    TalkPeerPacket packet;
    packet.service = kService;
    packet.type = kNotice;
    packet.version = kVersion;
    packet.body = encodeNotice(status);
    return peer_.sendPacket(packet);
}

void RoadEventsPeer::onPacket(const TalkPeerPacket& packet) {
    BodyReader reader(packet.body);
    // Lives outside the locked block so that the answer can be sent after the lock is released.
    std::optional<List> answer;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (packet.version != kVersion) {
            ++malformed_;
        } else if (packet.type == kUpdateRequest) {
            UpdateRequest request;
            request.sequence = reader.take(4);
            request.fullList = static_cast<std::uint8_t>(reader.take(1));
            request.x = static_cast<std::int32_t>(reader.take(4));
            request.y = static_cast<std::int32_t>(reader.take(4));
            // Reads that ran past the end left zeros in the request, so it is kept only when
            // exactly its 13 bytes were there.
            if (reader.whole()) {
                updates_.push_back(request);
                if (answer_) {
                    // The copy is made before the id is raised: a list given with id 10 answers as
                    // 10, then 11. Setting replace on the copy leaves the prepared list as it was.
                    answer = answer_;
                    answer->replace = request.fullList != 0;
                    ++answer_->id;
                }
            } else {
                ++malformed_;
            }
        } else if (packet.type == kAcknowledgement) {
            Acknowledgement ack;
            ack.listId = reader.take(4);
            ack.flag = static_cast<std::uint8_t>(reader.take(1));
            if (reader.whole())
                acknowledgements_.push_back(ack);
            else
                ++malformed_;
        } else if (packet.type == kUserAction) {
            Action action;
            action.sequence = reader.take(4);
            action.gridX = reader.take(4);
            action.gridY = reader.take(4);
            action.action = static_cast<std::uint8_t>(reader.take(1));
            // Only action 2 has more fields. For the others the body ends after 13 bytes, and
            // anything further makes whole() false.
            if (action.action == 2) {
                action.type = static_cast<std::uint8_t>(reader.take(1));
                action.lanes = static_cast<std::uint8_t>(reader.take(1));
                action.length = static_cast<std::uint16_t>(reader.take(2));
                // A length of 0 or one past the end gives an empty string, which the check below
                // rejects before back() is reached. For "Jam" the length is 4 and three characters
                // are kept.
                std::string bytes = reader.text(action.length);
                // n counts a zero byte at the end.
                if (bytes.empty() || bytes.back() != '\0') {
                    ++malformed_;
                    return;
                }
                bytes.pop_back();
                action.text = bytes;
            }
            if (reader.whole() && action.action <= 2)
                actions_.push_back(action);
            else
                ++malformed_;
        } else {
            ++malformed_;
        }
    }
    changed_.notify_all();
    if (answer) sendList(*answer);
}

// The condition runs with lock_ held, so it must read the members directly; a getter such as
// updates() would lock the same mutex again.
bool RoadEventsPeer::waitFor(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(TalkPeer::kWaitMs), done);
}

bool RoadEventsPeer::waitForUpdates(std::size_t count) {
    return waitFor([&] { return updates_.size() >= count; });
}

bool RoadEventsPeer::waitForAcknowledgements(std::size_t count) {
    return waitFor([&] { return acknowledgements_.size() >= count; });
}

bool RoadEventsPeer::waitForActions(std::size_t count) {
    return waitFor([&] { return actions_.size() >= count; });
}

std::vector<RoadEventsPeer::UpdateRequest> RoadEventsPeer::updates() const {
    std::lock_guard<std::mutex> guard(lock_);
    return updates_;
}

std::vector<RoadEventsPeer::Acknowledgement> RoadEventsPeer::acknowledgements() const {
    std::lock_guard<std::mutex> guard(lock_);
    return acknowledgements_;
}

std::vector<RoadEventsPeer::Action> RoadEventsPeer::actions() const {
    std::lock_guard<std::mutex> guard(lock_);
    return actions_;
}

int RoadEventsPeer::malformed() const {
    std::lock_guard<std::mutex> guard(lock_);
    return malformed_;
}

}  // namespace services::testing
