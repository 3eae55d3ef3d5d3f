// The traffic server's side of talk service 1 on a TalkPeer: it tells a new
// session that the server is ready, answers each request with a result and,
// for results that carry data, the bit-coded jam levels of a scenario of
// {layer, element, level} and the record data given, and records the
// client's requests, acknowledgements and entry lists.  A server that has
// not seen the client's entry list in this session asks for it (code 7)
// first, as the levels are coded against the client's list of layers.
// Written from the wire format with the jam packet encoder, apart from the
// client.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "services/testing/JamPacketEncoder.h"

namespace services::testing {

class TalkPeer;
struct TalkPeerPacket;

// The level of one routing element of one layer (the index of the map in
// the client's entry list).  The element is routing's directed element key
// (element id x 2, + 1 against its stored direction), as routing asks and
// the map draws.  kRemove takes the level away.
struct JamsScenarioLevel {
    static constexpr std::uint8_t kRemove = 255;

    std::uint32_t layer = 0;
    std::uint32_t element = 0;
    std::uint8_t level = 0;
};

// How the peer answers a request.
struct JamsPeerAnswer {
    // false: no answer at all.
    bool answer = true;
    std::uint8_t code = 0;
    std::uint8_t score = 0;
    std::uint32_t radius = 30000;
    std::uint8_t version = 2;
    // Codes 0 and 6: the levels (type 2) and, when not empty, the records
    // (type 3).
    std::vector<JamsScenarioLevel> levels;
    std::vector<JamRecord> records;
    // In place of records: the record buffer as it is sent, however wrong.
    std::optional<JamBytes> rawRecords;
    // The transfer ends after the levels packet, which says more follows.
    bool breakOff = false;
    // The same, and then the peer drops the connection.
    bool closeAfterLevels = false;
    // In place of the levels: a packet of this type with the request's id,
    // which a client does not know (types 4 to 9 and above 11).
    std::optional<std::uint8_t> badType;
};

class JamsPeer {
public:
    // Level codes: 0 to 32 (the levels of the speed table); 33 removes.
    static constexpr std::uint8_t kLevelCount = 33;
    static constexpr std::uint8_t kIdWidth = 24;

    // Registers for service 1 and for hellos on peer, which must outlive it.
    explicit JamsPeer(TalkPeer& peer, bool askForEntryList = true);
    ~JamsPeer();
    JamsPeer(const JamsPeer&) = delete;
    JamsPeer& operator=(const JamsPeer&) = delete;

    // For every request from now on.
    void setAnswer(const JamsPeerAnswer& answer);
    // For the next request only, before the standing answer.
    void queueAnswer(const JamsPeerAnswer& answer);
    // Told of each answer given (not of the entry list asked for first), on
    // the peer's thread once it was sent; null removes it.
    using Answered = std::function<void(std::uint32_t requestId, const JamsPeerAnswer& answer)>;
    void setAnsweredHandler(Answered handler);
    // The server's state for a request (0: ready).
    bool sendState(std::uint32_t requestId, std::uint8_t state);

    // Bounded waits (TalkPeer::kWaitMs).
    bool waitForRequests(std::size_t count);
    bool waitForAcknowledgements(std::size_t count);
    std::vector<JamRequestPacket> requests() const;
    std::vector<JamAcknowledgementPacket> acknowledgements() const;
    std::vector<JamEntryListPacket> entryLists() const;

    // The bit stream of a scenario for a client listing layerCount layers:
    // one section per layer with the parameters above (thresholds 10, 20,
    // 30), one run per level.
    static JamBytes scenarioBits(std::uint32_t layerCount, const std::vector<JamsScenarioLevel>& levels);

private:
    void onPacket(TalkPeer& peer, const TalkPeerPacket& packet);
    void onHello(TalkPeer& peer);
    void answer(TalkPeer& peer, std::uint32_t requestId);
    static void send(TalkPeer& peer, std::uint32_t requestId, const JamsPeerAnswer& answer,
                     std::uint32_t layers);
    bool waitFor(const std::function<bool()>& done);

    TalkPeer& peer_;
    bool askForEntryList_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    Answered answered_;
    JamsPeerAnswer standing_;
    std::deque<JamsPeerAnswer> queued_;
    std::optional<std::uint32_t> layerCount_;
    std::uint32_t lastRequest_ = 0;
    std::vector<JamRequestPacket> requests_;
    std::vector<JamAcknowledgementPacket> acknowledgements_;
    std::vector<JamEntryListPacket> entryLists_;
};

}  // namespace services::testing
