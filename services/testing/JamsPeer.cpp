/*
 * Plays the server end of service 1 over a TalkPeer. Incoming packets reach onPacket, which parses
 * them, stores them under lock_ and wakes the waiters on changed_. A request then goes through
 * answer, which chooses the reply, to send, which writes the result, levels and records in that
 * order. The layer count kept from the last entry list decides whether a configured answer can be
 * given, and a new hello clears it. Packets are sent and the answered handler is called with lock_
 * released.
 */
#include "services/testing/JamsPeer.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "services/testing/TalkPeer.h"

namespace services::testing {

namespace {

constexpr std::uint8_t kService = 1;

TalkPeerPacket jamPacket(std::uint8_t type, std::uint8_t version, const JamBytes& body) {
    TalkPeerPacket p;
    p.service = kService;
    p.type = type;
    p.version = version;
    p.body.assign(body.begin(), body.end());
    return p;
}

JamBytes bytesOf(const std::string& s) { return JamBytes(s.begin(), s.end()); }

}  // namespace

JamsPeer::JamsPeer(TalkPeer& peer, bool askForEntryList) : peer_(peer), askForEntryList_(askForEntryList) {
    peer_.setHandler(kService, [this](TalkPeer& p, const TalkPeerPacket& packet) { onPacket(p, packet); });
    peer_.setHelloHandler([this](TalkPeer& p, const TalkPeerHello&) { onHello(p); });
}

// The registered lambdas hold this, so both are taken off before the members they use are
// destroyed.
JamsPeer::~JamsPeer() {
    peer_.setHandler(kService, nullptr);
    peer_.setHelloHandler(nullptr);
}

void JamsPeer::setAnswer(const JamsPeerAnswer& answer) {
    std::lock_guard<std::mutex> guard(lock_);
    standing_ = answer;
}

void JamsPeer::queueAnswer(const JamsPeerAnswer& answer) {
    std::lock_guard<std::mutex> guard(lock_);
    queued_.push_back(answer);
}

void JamsPeer::setAnsweredHandler(Answered handler) {
    std::lock_guard<std::mutex> guard(lock_);
    answered_ = std::move(handler);
}

bool JamsPeer::sendState(std::uint32_t requestId, std::uint8_t state) {
    return peer_.sendPacket(jamPacket(10, 1, jamStateBody(requestId, state)));
}

void JamsPeer::onHello(TalkPeer& peer) {
    std::uint32_t next;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The new session has not sent its list, so with askForEntryList_ set its first request
        // gets code 7 again.
        layerCount_.reset();
        // lastRequest_ outlives sessions: after request 41 the ready state names 42, and before
        // any request it names 1.
        next = lastRequest_ + 1;
    }
    peer.sendPacket(jamPacket(10, 1, jamStateBody(next, 0)));
}

void JamsPeer::onPacket(TalkPeer& peer, const TalkPeerPacket& packet) {
    const JamBytes body = bytesOf(packet.body);
    if (packet.type == 0) {
        JamRequestPacket request;
        // A body that does not parse is dropped: nothing is recorded, no waiter wakes and no
        // answer goes out.
        if (!readJamRequest(body, request)) return;
        {
            std::lock_guard<std::mutex> guard(lock_);
            requests_.push_back(request);
            lastRequest_ = request.requestId;
        }
        // The waiters are told before the answer is sent, so waitForRequests can return first; the
        // answered handler marks the later point.
        changed_.notify_all();
        answer(peer, request.requestId);
    } else if (packet.type == 10) {
        JamAcknowledgementPacket ack;
        if (!readJamAcknowledgement(body, ack)) return;
        {
            std::lock_guard<std::mutex> guard(lock_);
            acknowledgements_.push_back(ack);
        }
        changed_.notify_all();
    } else if (packet.type == 11) {
        JamEntryListPacket list;
        if (!readJamEntryList(body, list)) return;
        {
            std::lock_guard<std::mutex> guard(lock_);
            entryLists_.push_back(list);
            // An empty list sets the count to 0, which still counts as a list seen and stops code
            // 7.
            layerCount_ = static_cast<std::uint32_t>(list.entries.size());
        }
        changed_.notify_all();
        // The next request may come now (said under the request the client
        // still reads).
        peer.sendPacket(jamPacket(10, 1, jamStateBody(list.requestId, 0)));
    }
}

// Copies the answer, count and handler under the lock, so that the handler can itself call
// setAnswer or queueAnswer without a deadlock.
void JamsPeer::answer(TalkPeer& peer, std::uint32_t requestId) {
    JamsPeerAnswer a;
    std::optional<std::uint32_t> layers;
    Answered told;
    {
        std::lock_guard<std::mutex> guard(lock_);
        layers = layerCount_;
        if (askForEntryList_ && !layers) {
            // The queue is left alone, so a queued answer waits for a request after the entry
            // list; told stays empty as well.
            a.code = 7;
        } else {
            if (!queued_.empty()) {
                a = queued_.front();
                queued_.pop_front();
            } else {
                a = standing_;
            }
            told = answered_;
        }
    }
    send(peer, requestId, a, layers.value_or(0));
    // Runs even when a.answer is false and send wrote nothing.
    if (told) told(requestId, a);
}

void JamsPeer::send(TalkPeer& peer, std::uint32_t requestId, const JamsPeerAnswer& a, std::uint32_t layers) {
    if (!a.answer) return;
    peer.sendPacket(jamPacket(1, a.version, jamResultBody(a.version, requestId, a.code, a.score, a.radius)));
    if (a.code != 0 && a.code != 6) return;
    if (a.badType) {
        // The id goes low byte first, then a zero: request 258 gives 2, 1, 0, 0, 0.
        JamBytes body;
        for (int shift = 0; shift < 32; shift += 8)
            body.push_back(static_cast<std::uint8_t>(requestId >> shift));
        body.push_back(0);
        peer.sendPacket(jamPacket(*a.badType, 1, body));
        return;
    }
    std::uint32_t count = layers;
    // The count must cover every layer named, even beyond the client's list: two listed layers and
    // a level on layer 4 give 5.
    for (const JamsScenarioLevel& l : a.levels) count = std::max(count, l.layer + 1);
    const JamBytes bits = scenarioBits(count, a.levels);
    // rawRecords counts once it is set, even to an empty buffer, and wins over records.
    const bool withRecords = a.rawRecords || !a.records.empty();
    const bool cut = a.breakOff || a.closeAfterLevels;
    // The flag is true only when this packet ends the transfer. A cut transfer keeps it false
    // although nothing follows.
    peer.sendPacket(jamPacket(2, 1, jamBitsBody(requestId, 0, !withRecords && !cut, bits)));
    if (a.closeAfterLevels) peer.dropConnection();
    if (cut || !withRecords) return;
    peer.sendPacket(jamPacket(3, 1,
                              jamRecordBody(requestId, 1, true,
                                            a.rawRecords ? *a.rawRecords : jamRecordBuffer(a.records))));
}

JamBytes JamsPeer::scenarioBits(std::uint32_t layerCount, const std::vector<JamsScenarioLevel>& levels) {
    // layer -> level code -> ascending elements.
    std::map<std::uint32_t, std::map<std::uint32_t, std::vector<std::uint32_t>>> byLayer;
    // The nested maps put layers and codes in ascending order, whatever the order of levels. A
    // layer without levels gets no section.
    for (const JamsScenarioLevel& l : levels) {
        // Removal, 255 in a scenario, is coded as 33, one past the highest level.
        const std::uint32_t code = l.level == JamsScenarioLevel::kRemove ? kLevelCount : l.level;
        byLayer[l.layer][code].push_back(l.element);
    }
    JamLayerParameters p;
    p.threshold1 = 10;
    p.threshold2 = 20;
    p.threshold3 = 30;
    p.levelCount = kLevelCount;
    p.idWidth = kIdWidth;
    p.widths = JamDeltaTable::forWidths({0, kIdWidth});
    JamStreamEncoder encoder(layerCount);
    for (auto& [layer, codes] : byLayer) {
        JamSection section;
        section.layerIndex = layer;
        section.parameters = p;
        for (auto& [code, elements] : codes) {
            // Deltas are unsigned differences of neighbours, so the elements must ascend, and
            // duplicates would add deltas of 0. Elements 9, 4, 9, 6 become 4, 6, 9: firstId 4,
            // deltas 2 and 3.
            std::sort(elements.begin(), elements.end());
            elements.erase(std::unique(elements.begin(), elements.end()), elements.end());
            JamRun run;
            run.level = code;
            run.firstId = elements.front();
            for (std::size_t i = 1; i < elements.size(); ++i)
                run.deltas.push_back(elements[i] - elements[i - 1]);
            section.runs.push_back(run);
        }
        encoder.add(section);
    }
    return encoder.finish();
}

// done runs with lock_ held, so it reads the members directly and must not call requests() or its
// like, which lock again. A condition already met returns at once; a timeout returns false.
bool JamsPeer::waitFor(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(TalkPeer::kWaitMs), done);
}

// count is the total since construction, as the list is never emptied.
bool JamsPeer::waitForRequests(std::size_t count) {
    return waitFor([&] { return requests_.size() >= count; });
}

bool JamsPeer::waitForAcknowledgements(std::size_t count) {
    return waitFor([&] { return acknowledgements_.size() >= count; });
}

std::vector<JamRequestPacket> JamsPeer::requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

std::vector<JamAcknowledgementPacket> JamsPeer::acknowledgements() const {
    std::lock_guard<std::mutex> guard(lock_);
    return acknowledgements_;
}

std::vector<JamEntryListPacket> JamsPeer::entryLists() const {
    std::lock_guard<std::mutex> guard(lock_);
    return entryLists_;
}

}  // namespace services::testing
