// The server side of the road events service (talk service 4) for tests and
// the local services host, written from the wire format alone.  Registered as
// a TalkPeer's handler of service 4, it records the client's update
// requests, acknowledgements and user actions, answers each update request
// with the event list it is given (if any), and sends event lists and
// notices when told.  Every wait is bounded.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace services::testing {

class TalkPeer;
struct TalkPeerPacket;

class RoadEventsPeer {
public:
    static constexpr std::uint8_t kService = 4;
    static constexpr std::uint8_t kVersion = 1;
    // Client to server.
    static constexpr std::uint8_t kUpdateRequest = 0;
    static constexpr std::uint8_t kAcknowledgement = 2;
    static constexpr std::uint8_t kUserAction = 3;
    // Server to client.
    static constexpr std::uint8_t kEventList = 1;
    static constexpr std::uint8_t kNotice = 4;

    // An event as the list carries it: grid coordinates, the text as UTF-8.
    struct Event {
        std::uint32_t gridX = 0x400000;
        std::uint32_t gridY = 0x400000;
        std::uint8_t type = 1;
        std::uint8_t lanes = 0;
        std::uint32_t time = 0;
        std::string text;
    };
    struct Position {
        std::uint32_t gridX = 0;
        std::uint32_t gridY = 0;
    };
    struct List {
        std::uint32_t id = 0;
        bool replace = false;
        std::vector<Event> added;
        std::vector<Position> removed;
    };

    struct UpdateRequest {
        std::uint32_t sequence = 0;
        std::uint8_t fullList = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
    };
    struct Acknowledgement {
        std::uint32_t listId = 0;
        std::uint8_t flag = 0;
    };
    struct Action {
        std::uint32_t sequence = 0;
        std::uint32_t gridX = 0;
        std::uint32_t gridY = 0;
        std::uint8_t action = 0;
        // Action 2 only: type, lanes, n as sent, and the text before the
        // zero byte.
        std::uint8_t type = 0;
        std::uint8_t lanes = 0;
        std::uint16_t length = 0;
        std::string text;
    };

    // The body of an event list (type 1) and of a notice (type 4).
    static std::string encodeList(const List& list);
    static std::string encodeNotice(std::uint8_t status, std::uint32_t unused = 0);

    // Becomes the peer's handler of service 4; the destructor removes it.
    explicit RoadEventsPeer(TalkPeer& peer);
    ~RoadEventsPeer();
    RoadEventsPeer(const RoadEventsPeer&) = delete;
    RoadEventsPeer& operator=(const RoadEventsPeer&) = delete;

    // Each later update request is answered with this list (its id counted
    // up from the given one per answer; replace set when the request asks
    // for the full list); nullopt answers none.
    void answerUpdatesWith(std::optional<List> list);
    // False when no client is connected.
    bool sendList(const List& list);
    bool sendNotice(std::uint8_t status);

    // Waits until that many have come in all; false after the peer's limit.
    bool waitForUpdates(std::size_t count);
    bool waitForAcknowledgements(std::size_t count);
    bool waitForActions(std::size_t count);
    std::vector<UpdateRequest> updates() const;
    std::vector<Acknowledgement> acknowledgements() const;
    std::vector<Action> actions() const;
    // Packets of service 4 that did not read as their type says.
    int malformed() const;

private:
    void onPacket(const TalkPeerPacket& packet);
    bool waitFor(const std::function<bool()>& done);

    TalkPeer& peer_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::optional<List> answer_;
    std::vector<UpdateRequest> updates_;
    std::vector<Acknowledgement> acknowledgements_;
    std::vector<Action> actions_;
    int malformed_ = 0;
};

}  // namespace services::testing
