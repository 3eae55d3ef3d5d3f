// The server side of the net message transport for tests and the local
// services host: it reads the client's frames, records every one, and
// answers as the services host would: InitResponse with a session id (the
// session kept across reconnections when the client asks for it by id),
// login against the accounts it was given, device registration and account
// creation with their errors, and the cloud synchronisation of service 7
// against a CloudStore.  Tests script what the next frame of a service and
// message gets instead (silence, an error, message 2, a header without
// message_id) and register handlers for services 7, 9 and 10.
//
// It serves TLS connections on 127.0.0.1 (listen) and ends of memory
// connection pairs (serve), each on a thread of its own; all state is
// behind one lock, and handlers run under it on the connection's thread.
// Whatever a client does against the protocol (a login before its session,
// a cloud message before its login, a malformed body) is answered as a
// server would and also noted in violations(), so that a test of the client
// can ask for none.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/testing/TestCertificates.h"
#include "services/testing/CloudStore.h"
#include "services/testing/PeerListener.h"
#include "services/testing/PeerWire.h"

namespace net {
class NetConnection;
}

namespace services::testing {

struct PeerAccount {
    std::string login;
    std::string password;
    // The account id the login answer carries; the login when empty.
    std::string accountId;
    // When false, only the devices registered in the account (by the
    // client_id of their session) may log in; others get code 20.
    bool anyDevice = true;
    std::vector<std::string> devices;
    // Set for accounts that a client created.
    std::string email;
};

// A frame as the peer received it.
struct ReceivedFrame {
    // The connection, numbered from 1 in the order they began.
    int connection = 0;
    std::int32_t service = 0;
    std::int32_t messageId = 0;
    std::optional<std::int32_t> transaction;
    std::string body;
};

// What the next frame of one service and message gets in place of the
// normal answer.
struct Scripted {
    enum class Kind {
        // No answer at all.
        kSilence,
        // The service's own error message: LoginError, DeviceRegistrationError
        // or CreateAccountError for service 8, CloudError for service 7.
        kRefuse,
        // Transport Error (service 0, message 400) with the frame's
        // transaction id.
        kTransportError,
        // Transport message 2: the session is dropped.
        kSessionReset,
        // A header without message_id on the frame's service.
        kHeaderWithoutMessageId,
    };
    Kind kind = Kind::kSilence;
    // Field 1 (code) and field 3 (common_error) of the error, each only when
    // set.
    std::optional<std::int32_t> code;
    std::optional<std::int32_t> commonError;
    // kTransportError: the service_id field (the frame's service unless
    // set; -1 leaves it out) and whether the header carries the frame's
    // transaction id.
    std::optional<std::int32_t> errorService;
    bool withTransaction = true;

    static Scripted silence() { return {}; }
    static Scripted refuse(std::optional<std::int32_t> code, std::optional<std::int32_t> commonError = {}) {
        Scripted s;
        s.kind = Kind::kRefuse;
        s.code = code;
        s.commonError = commonError;
        return s;
    }
    static Scripted transportError(std::optional<std::int32_t> commonError,
                                   std::optional<std::int32_t> code = {}) {
        Scripted s;
        s.kind = Kind::kTransportError;
        s.code = code;
        s.commonError = commonError;
        return s;
    }
    static Scripted sessionReset() {
        Scripted s;
        s.kind = Kind::kSessionReset;
        return s;
    }
    static Scripted headerWithoutMessageId() {
        Scripted s;
        s.kind = Kind::kHeaderWithoutMessageId;
        return s;
    }
};

class TransportPeer {
public:
    // The view of one connection a handler gets.
    struct Link {
        int connection = 0;
        // 0 before the InitResponse.
        std::uint32_t session = 0;
        // The client_id of the InitRequest.
        std::string clientId;
        // The login that the session logged in with; empty before.
        std::string account;
    };
    // Called for each frame of the service it was registered for, on the
    // connection's thread with the peer's lock held; answers with send.
    using Handler = std::function<void(TransportPeer& peer, const Link& link, const ReceivedFrame& frame)>;

    // The cloud handler serves service 7 from the start.
    TransportPeer();
    ~TransportPeer();
    TransportPeer(const TransportPeer&) = delete;
    TransportPeer& operator=(const TransportPeer&) = delete;

    // Listens for TLS connections on 127.0.0.1; the port.  Once.
    std::uint16_t listen(net::testing::ServerIdentity identity = net::testing::ServerIdentity::kTrusted);
    std::uint16_t port() const;
    // Serves the peer's end of a memory pair.
    void serve(std::unique_ptr<net::NetConnection> end);
    // Ends every connection and waits for their threads.
    void stop();

    void addAccount(PeerAccount account);
    // The next frame of that service and message is answered so, once;
    // several scripts for one message are used in order.
    void script(std::int32_t service, std::int32_t messageId, Scripted answer);
    // Replaces the handler of a service (7, 9, 10, ...; not 0 or 8).
    void handle(std::int32_t service, Handler handler);
    // Whether a stored PostClientState sends the data-changed notice to
    // the other connections logged in to the same account (on at first).
    void setNotifyOthers(bool notify);

    // Queues a frame for a connection; false when it has ended.  Written
    // from the connection's own thread, within about 50 ms.
    bool send(int connection, const Frame& frame);
    // To every connection that is open.
    void sendToAll(const Frame& frame);

    std::vector<ReceivedFrame> received() const;
    // Frames of one service and message, in order.
    std::vector<ReceivedFrame> received(std::int32_t service, std::int32_t messageId) const;
    // Waits up to milliseconds until condition holds of the frames.
    bool waitFor(const std::function<bool(const std::vector<ReceivedFrame>&)>& condition,
                 int milliseconds = 10000) const;
    // Waits until count frames of that service and message are in.
    bool waitForFrames(std::int32_t service, std::int32_t messageId, std::size_t count,
                       int milliseconds = 10000) const;
    std::vector<std::string> violations() const;
    // Connections begun so far (a memory end counts each time its client
    // opens it again).
    int connections() const;
    // Connections open now.
    int openConnections() const;
    const PeerListener* listener() const { return listener_.get(); }

    // A copy of the cloud account, and a change to it (made under the lock).
    CloudStore cloud() const;
    void editCloud(const std::function<void(CloudStore&)>& change);
    // Called (under the lock) after each change the cloud handler stored.
    void onCloudChanged(std::function<void()> listener);

    // The cloud handler: PostClientState (0) against the store, answered
    // with PushSyncState (1), PostSyncSucceeded (4) checked, the
    // data-changed notice (2) to the others after a change.
    static void serveCloud(TransportPeer& peer, const Link& link, const ReceivedFrame& frame);

private:
    struct Connection;

    void run(PeerConnection& stream);
    void begin(Connection& connection);
    void end(Connection& connection);
    // Under the lock.
    void dispatch(Connection& connection, const ReceivedFrame& frame);
    void answerTransport(Connection& connection, const ReceivedFrame& frame);
    void answerAuth(Connection& connection, const ReceivedFrame& frame);
    void answerScripted(Connection& connection, const ReceivedFrame& frame, const Scripted& answer);
    void reply(Connection& connection, const ReceivedFrame& to, std::int32_t messageId, std::string body);
    void violation(const ReceivedFrame& frame, const std::string& what);
    Link linkOf(const Connection& connection) const;
    PeerAccount* findAccount(const std::string& login);
    bool deviceTaken(const std::string& clientId) const;

    mutable std::recursive_mutex lock_;
    mutable std::condition_variable_any changed_;
    std::atomic<bool> stopping_{false};
    std::unique_ptr<PeerListener> listener_;
    std::vector<std::thread> memoryThreads_;

    std::vector<PeerAccount> accounts_;
    std::map<std::pair<std::int32_t, std::int32_t>, std::deque<Scripted>> scripts_;
    std::map<std::int32_t, Handler> handlers_;
    bool notifyOthers_ = true;
    std::map<int, Connection*> open_;
    int nextConnection_ = 0;
    // Sessions the peer gave, by id: the client id and the login.
    struct Session {
        std::string clientId;
        std::string account;
    };
    std::map<std::uint32_t, Session> sessions_;
    std::uint32_t nextSession_ = 0x51000001;
    std::vector<ReceivedFrame> received_;
    std::vector<std::string> violations_;
    CloudStore cloud_;
    std::function<void()> cloudChanged_;
};

}  // namespace services::testing
