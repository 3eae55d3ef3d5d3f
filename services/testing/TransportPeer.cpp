#include "services/testing/TransportPeer.h"

#include <algorithm>
#include <chrono>

#include "net/tls/NetConnection.h"

namespace services::testing {

namespace {

constexpr std::int32_t kTransport = 0;
constexpr std::int32_t kCloud = 7;
constexpr std::int32_t kAuth = 8;

std::string errorBody(std::optional<std::int32_t> code, std::optional<std::int32_t> commonError) {
    WireWriter body;
    if (code) body.varint(1, *code);
    if (commonError) body.varint(3, *commonError);
    return body.data();
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

struct TransportPeer::Connection {
    int id = 0;
    std::uint32_t session = 0;
    std::string clientId;
    std::string account;
    std::deque<std::string> outbox;
};

TransportPeer::TransportPeer() { handlers_[kCloud] = &TransportPeer::serveCloud; }

TransportPeer::~TransportPeer() { stop(); }

std::uint16_t TransportPeer::listen(net::testing::ServerIdentity identity) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!listener_) {
        listener_ = std::make_unique<PeerListener>([this](PeerConnection& stream) { run(stream); }, identity);
    }
    return listener_->port();
}

std::uint16_t TransportPeer::port() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return listener_ ? listener_->port() : 0;
}

void TransportPeer::serve(std::unique_ptr<net::NetConnection> end) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto stream = std::make_shared<MemoryPeerConnection>(std::move(end), stopping_);
    memoryThreads_.emplace_back([this, stream] { run(*stream); });
}

void TransportPeer::stop() {
    stopping_.store(true);
    if (listener_) listener_->stop();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        threads.swap(memoryThreads_);
    }
    for (std::thread& thread : threads) thread.join();
}

void TransportPeer::addAccount(PeerAccount account) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    accounts_.push_back(std::move(account));
}

void TransportPeer::script(std::int32_t service, std::int32_t messageId, Scripted answer) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    scripts_[{service, messageId}].push_back(answer);
}

void TransportPeer::handle(std::int32_t service, Handler handler) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    handlers_[service] = std::move(handler);
}

void TransportPeer::setNotifyOthers(bool notify) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    notifyOthers_ = notify;
}

bool TransportPeer::send(int connection, const Frame& frame) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const auto found = open_.find(connection);
    if (found == open_.end()) return false;
    found->second->outbox.push_back(encodeFrame(frame));
    return true;
}

void TransportPeer::sendToAll(const Frame& frame) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (auto& [id, connection] : open_) connection->outbox.push_back(encodeFrame(frame));
}

std::vector<ReceivedFrame> TransportPeer::received() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return received_;
}

std::vector<ReceivedFrame> TransportPeer::received(std::int32_t service, std::int32_t messageId) const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::vector<ReceivedFrame> out;
    for (const ReceivedFrame& f : received_) {
        if (f.service == service && f.messageId == messageId) out.push_back(f);
    }
    return out;
}

bool TransportPeer::waitFor(const std::function<bool(const std::vector<ReceivedFrame>&)>& condition,
                            int milliseconds) const {
    std::unique_lock<std::recursive_mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(milliseconds),
                             [&] { return condition(received_); });
}

bool TransportPeer::waitForFrames(std::int32_t service, std::int32_t messageId, std::size_t count,
                                  int milliseconds) const {
    return waitFor(
        [&](const std::vector<ReceivedFrame>& frames) {
            return static_cast<std::size_t>(
                       std::count_if(frames.begin(), frames.end(), [&](const ReceivedFrame& f) {
                           return f.service == service && f.messageId == messageId;
                       })) >= count;
        },
        milliseconds);
}

std::vector<std::string> TransportPeer::violations() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return violations_;
}

int TransportPeer::connections() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return nextConnection_;
}

int TransportPeer::openConnections() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return static_cast<int>(open_.size());
}

CloudStore TransportPeer::cloud() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return cloud_;
}

void TransportPeer::editCloud(const std::function<void(CloudStore&)>& change) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    change(cloud_);
}

void TransportPeer::onCloudChanged(std::function<void()> listener) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    cloudChanged_ = std::move(listener);
}

void TransportPeer::begin(Connection& connection) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    connection.id = ++nextConnection_;
    connection.session = 0;
    connection.clientId.clear();
    connection.account.clear();
    connection.outbox.clear();
    open_[connection.id] = &connection;
    changed_.notify_all();
}

void TransportPeer::end(Connection& connection) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    open_.erase(connection.id);
    changed_.notify_all();
}

void TransportPeer::run(PeerConnection& stream) {
    Connection connection;
    FrameReader reader;
    bool active = false;
    // A socket is a connection from its accept; a memory end from the
    // first bytes after its client opened it.
    if (!stream.reopens()) {
        begin(connection);
        active = true;
    }
    std::string buffer(64 * 1024, '\0');
    while (!stopping_.load()) {
        std::deque<std::string> outgoing;
        {
            std::lock_guard<std::recursive_mutex> guard(lock_);
            outgoing.swap(connection.outbox);
        }
        bool lost = false;
        for (const std::string& bytes : outgoing) {
            if (!stream.write(bytes.data(), bytes.size())) {
                lost = true;
                break;
            }
        }
        const int n = lost ? PeerConnection::kClosed : stream.read(buffer.data(), buffer.size(), 50);
        if (n == PeerConnection::kTimedOut) continue;
        if (n <= 0) {
            if (!stream.reopens()) break;
            if (active) end(connection);
            active = false;
            reader.clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (!active) {
            begin(connection);
            active = true;
        }
        reader.feed(buffer.data(), static_cast<std::size_t>(n));
        bool bad = false;
        for (;;) {
            Frame frame;
            std::string why;
            const FrameReader::Result result = reader.next(frame, why);
            if (result == FrameReader::Result::kNeedMore) break;
            std::lock_guard<std::recursive_mutex> guard(lock_);
            if (result == FrameReader::Result::kBad) {
                violations_.push_back("connection " + std::to_string(connection.id) + ": " + why);
                changed_.notify_all();
                reader.clear();
                bad = true;
                break;
            }
            dispatch(connection, ReceivedFrame{connection.id, frame.service, frame.messageId,
                                               frame.transaction, std::move(frame.body)});
        }
        // A server cannot make sense of what follows a bad header: it
        // hangs up (a memory end cannot, it drops the bytes).
        if (bad && !stream.reopens()) break;
    }
    if (active) end(connection);
}

void TransportPeer::dispatch(Connection& connection, const ReceivedFrame& frame) {
    received_.push_back(frame);
    changed_.notify_all();
    const auto script = scripts_.find({frame.service, frame.messageId});
    if (script != scripts_.end() && !script->second.empty()) {
        const Scripted answer = script->second.front();
        script->second.pop_front();
        answerScripted(connection, frame, answer);
        return;
    }
    if (frame.service == kTransport) {
        answerTransport(connection, frame);
        return;
    }
    if (connection.session == 0) {
        // As the services host: a session that is not there is invalid.
        violation(frame, "sent before its session");
        answerScripted(connection, frame, Scripted::transportError(3));
        return;
    }
    if (frame.service == kAuth) {
        answerAuth(connection, frame);
        return;
    }
    const auto handler = handlers_.find(frame.service);
    if (handler != handlers_.end() && handler->second) handler->second(*this, linkOf(connection), frame);
}

void TransportPeer::answerTransport(Connection& connection, const ReceivedFrame& frame) {
    if (frame.messageId != 0) {
        violation(frame, "no such message of the transport");
        return;
    }
    if (!frame.transaction) violation(frame, "InitRequest without a transaction id");
    WireFields request;
    WireFields info;
    if (!request.parse(frame.body) || !info.parse(request.bytes(1))) {
        violation(frame, "InitRequest that does not parse");
        return;
    }
    if (!request.has(1)) violation(frame, "InitRequest without client_info");
    const std::string clientId = info.bytes(1);
    if (clientId.size() != 32) violation(frame, "client_id of " + std::to_string(clientId.size()) + " bytes");
    for (int field : {3, 4, 5, 7}) {
        if (!info.has(field)) violation(frame, "ClientInfo without field " + std::to_string(field));
    }
    std::uint32_t session = 0;
    if (request.has(2)) {
        const auto& fields = request.fields();
        const auto sessionField = std::find_if(fields.rbegin(), fields.rend(),
                                               [](const WireFields::Field& f) { return f.number == 2; });
        if (sessionField->type != 5) violation(frame, "session_id not fixed32");
        const std::uint32_t asked = request.uint32(2);
        if (asked == 0) violation(frame, "session_id 0 sent");
        const auto known = sessions_.find(asked);
        if (known != sessions_.end() && known->second.clientId == clientId) {
            session = asked;
            connection.account = known->second.account;
        }
    }
    if (session == 0) {
        session = nextSession_++;
        sessions_[session] = Session{clientId, ""};
        connection.account.clear();
    }
    connection.session = session;
    connection.clientId = clientId;
    reply(connection, frame, 1, WireWriter().fixed32(1, session).data());
}

void TransportPeer::answerAuth(Connection& connection, const ReceivedFrame& frame) {
    if (!frame.transaction) violation(frame, "authentication request without a transaction id");
    WireFields request;
    if (!request.parse(frame.body)) {
        violation(frame, "authentication request that does not parse");
        return;
    }
    switch (frame.messageId) {
    case 0: {
        if (request.has(1) && (request.int32(1) < 0 || request.int32(1) > 4)) {
            violation(frame, "login_type " + std::to_string(request.int32(1)));
        }
        const PeerAccount* account = findAccount(request.bytes(2));
        if (account == nullptr || account->password != request.bytes(3)) {
            reply(connection, frame, 2, errorBody(11, std::nullopt));
        } else if (!account->anyDevice && !contains(account->devices, connection.clientId)) {
            reply(connection, frame, 2, errorBody(20, std::nullopt));
        } else {
            connection.account = account->login;
            sessions_[connection.session].account = account->login;
            const std::string& id = account->accountId.empty() ? account->login : account->accountId;
            reply(connection, frame, 1, WireWriter().bytes(1, id).data());
        }
        return;
    }
    case 3: {
        WireFields login;
        if (!login.parse(request.bytes(2)) || !request.has(1) || !request.has(2)) {
            violation(frame, "DeviceRegistrationRequest without its device or login");
        }
        PeerAccount* account = findAccount(login.bytes(2));
        if (account == nullptr || account->password != login.bytes(3)) {
            reply(connection, frame, 4, errorBody(11, std::nullopt));
        } else if (deviceTaken(connection.clientId)) {
            reply(connection, frame, 4, errorBody(21, std::nullopt));
        } else {
            account->devices.push_back(connection.clientId);
            reply(connection, frame, 1, std::string());
        }
        return;
    }
    case 5: {
        if (!request.has(1) || !request.has(4))
            violation(frame, "CreateAccountRequest without device or is_male");
        const std::string login = request.bytes(2);
        const std::string password = request.bytes(3);
        const std::string email = request.bytes(5);
        const bool emailTaken = std::any_of(accounts_.begin(), accounts_.end(), [&](const PeerAccount& a) {
            return !email.empty() && a.email == email;
        });
        std::optional<std::int32_t> refusal;
        if (password.empty()) {
            refusal = 10;
        } else if (login.empty() || findAccount(login) != nullptr) {
            refusal = 11;
        } else if (email.find('@') == std::string::npos || email.find('.') == std::string::npos) {
            refusal = 30;
        } else if (emailTaken) {
            refusal = 31;
        } else if (deviceTaken(connection.clientId)) {
            refusal = 21;
        }
        if (refusal) {
            reply(connection, frame, 6, errorBody(refusal, std::nullopt));
            return;
        }
        accounts_.push_back(PeerAccount{login, password, "", false, {connection.clientId}, email});
        reply(connection, frame, 1, std::string());
        return;
    }
    default:
        violation(frame, "no such message of the authentication");
    }
}

void TransportPeer::answerScripted(Connection& connection, const ReceivedFrame& frame,
                                   const Scripted& answer) {
    switch (answer.kind) {
    case Scripted::Kind::kSilence:
        return;
    case Scripted::Kind::kRefuse: {
        std::int32_t errorId = -1;
        if (frame.service == kAuth && frame.messageId == 0) errorId = 2;
        if (frame.service == kAuth && frame.messageId == 3) errorId = 4;
        if (frame.service == kAuth && frame.messageId == 5) errorId = 6;
        if (frame.service == kCloud && frame.messageId == 0) errorId = 3;
        if (errorId < 0) {
            violation(frame, "scripted a refusal for a message that has no error answer");
            return;
        }
        reply(connection, frame, errorId, errorBody(answer.code, answer.commonError));
        return;
    }
    case Scripted::Kind::kTransportError: {
        WireWriter body;
        if (answer.code) body.varint(1, *answer.code);
        const std::int32_t service = answer.errorService.value_or(frame.service);
        if (service >= 0) body.varint(2, service);
        if (answer.commonError) body.varint(3, *answer.commonError);
        Frame error{kTransport, 400, answer.withTransaction ? frame.transaction : std::nullopt, body.data()};
        connection.outbox.push_back(encodeFrame(error));
        return;
    }
    case Scripted::Kind::kSessionReset:
        sessions_.erase(connection.session);
        connection.session = 0;
        connection.account.clear();
        connection.outbox.push_back(encodeFrame(Frame{kTransport, 2, std::nullopt, {}}));
        return;
    case Scripted::Kind::kHeaderWithoutMessageId: {
        Frame broken{frame.service, 0, std::nullopt, {}};
        broken.withoutMessageId = true;
        connection.outbox.push_back(encodeFrame(broken));
        return;
    }
    }
}

void TransportPeer::reply(Connection& connection, const ReceivedFrame& to, std::int32_t messageId,
                          std::string body) {
    connection.outbox.push_back(encodeFrame(Frame{to.service, messageId, to.transaction, std::move(body)}));
}

void TransportPeer::violation(const ReceivedFrame& frame, const std::string& what) {
    violations_.push_back("connection " + std::to_string(frame.connection) + " service " +
                          std::to_string(frame.service) + " message " + std::to_string(frame.messageId) +
                          ": " + what);
    changed_.notify_all();
}

TransportPeer::Link TransportPeer::linkOf(const Connection& connection) const {
    return Link{connection.id, connection.session, connection.clientId, connection.account};
}

PeerAccount* TransportPeer::findAccount(const std::string& login) {
    for (PeerAccount& account : accounts_) {
        if (account.login == login) return &account;
    }
    return nullptr;
}

bool TransportPeer::deviceTaken(const std::string& clientId) const {
    return std::any_of(accounts_.begin(), accounts_.end(),
                       [&](const PeerAccount& a) { return contains(a.devices, clientId); });
}

void TransportPeer::serveCloud(TransportPeer& peer, const Link& link, const ReceivedFrame& frame) {
    auto cloudError = [&](std::int32_t code) {
        peer.send(link.connection, Frame{kCloud, 3, frame.transaction, errorBody(code, std::nullopt)});
    };
    if (link.account.empty()) {
        peer.violation(frame, "cloud message before its login");
        if (frame.messageId == 0) cloudError(2);
        return;
    }
    switch (frame.messageId) {
    case 0: {
        if (!frame.transaction) peer.violation(frame, "PostClientState without a transaction id");
        CloudStore::Outcome outcome;
        if (!peer.cloud_.post(frame.body, outcome)) {
            peer.violation(frame, "PostClientState that does not parse");
            cloudError(1);
            return;
        }
        for (const std::string& problem : outcome.problems) peer.violation(frame, problem);
        peer.send(link.connection, Frame{kCloud, 1, frame.transaction, outcome.reply});
        if (!outcome.stored) return;
        if (peer.cloudChanged_) peer.cloudChanged_();
        if (!peer.notifyOthers_) return;
        for (auto& [id, other] : peer.open_) {
            if (id != link.connection && other->account == link.account) {
                other->outbox.push_back(encodeFrame(Frame{kCloud, 2, std::nullopt, {}}));
            }
        }
        return;
    }
    case 4: {
        if (frame.transaction) peer.violation(frame, "PostSyncSucceeded with a transaction id");
        std::vector<std::string> problems;
        if (!peer.cloud_.acknowledge(frame.body, problems))
            peer.violation(frame, "PostSyncSucceeded that does not parse");
        for (const std::string& problem : problems) peer.violation(frame, problem);
        return;
    }
    default:
        peer.violation(frame, "no such message of the cloud synchronisation");
    }
}

}  // namespace services::testing
