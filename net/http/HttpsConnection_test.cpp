/*
 * Runs HttpsConnection against a scripted server without encryption: a factory hands out
 * connections that satisfy the SecureConnection interface over a plain socket. Requests therefore
 * take the full path through reuse, redirects and error texts. The factory counts the connections
 * made and the server those accepted, which is how the tests tell reuse from a new connection.
 */
#include "net/http/HttpsConnection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/streams/BufferedStreams.h"
#include "base/system/Exception.h"
#include "base/testing/Printers.h"
#include "base/text/Encoding.h"
#include "net/http/TcpStreams.h"
#include "net/socket/SocketLease.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/ScriptedHttpServer.h"

namespace net {
namespace {

using testing::Reply;

os::String text(const std::string& utf8) { return os::fromUtf8(utf8.data(), utf8.size()); }
std::string utf8(const os::String& value) { return os::toUtf8String(value); }

// Reading until 0 also brings the response to its end, without which HttpsConnection would not
// reuse the connection.
std::string readAll(HttpResponse& response) {
    std::string body;
    char block[64];
    while (std::uint32_t got = response.read(block, sizeof block)) body.append(block, got);
    return body;
}

// What the client sees of a TLS connection, over a plain socket: the
// encryption is the TLS layer's, the requests and redirects are this
// client's.
class PlainSecureConnection final : public SecureConnection {
public:
    // Failures to act out. Each connection keeps its own copy, so a change in the factory affects
    // only connections made afterwards.
    struct Behaviour {
        bool refuseOpen = false;
        bool aliveThrows = false;
    };

    PlainSecureConnection(const URI& target, const Behaviour& behaviour)
        : host_(target.host()),
          port_(target.port()),
          behaviour_(behaviour),
          connection_(std::make_unique<TCPSocket>(target.host(), target.port())) {}
    ~PlainSecureConnection() override {
        // Both streams hold a raw pointer to the lease, so they go before it.
        output_.reset();
        input_.reset();
        lease_.reset();
    }

    bool open(os::Event* cancel) override {
        // Fails before the socket is touched; errorText then supplies the message that perform
        // passes on.
        if (behaviour_.refuseOpen) return false;
        lease_.reset(connection_.open(cancel));
        if (!lease_) return false;
        input_ = std::make_unique<TCPInputStream>(lease_.get());
        // Request bytes can wait in this buffer until perform flushes it.
        output_ = std::make_unique<os::BufferedOutputStream>(new TCPOutputStream(lease_.get()), 4096);
        return true;
    }
    bool isAlive() override {
        if (behaviour_.aliveThrows) throw os::IOException(u"Stream fail");
        return lease_ && lease_->isOpen();
    }
    // Valid only after open returned true, since the streams do not exist before; perform keeps to
    // that order.
    os::InputStream& input() override { return *input_; }
    os::OutputStream& output() override { return *output_; }
    os::String errorText() override {
        return behaviour_.refuseOpen ? os::String(u"Connection failed") : os::String();
    }
    const os::String& host() const override { return host_; }
    std::uint16_t port() const override { return port_; }

private:
    os::String host_;
    std::uint16_t port_;
    Behaviour behaviour_;
    SocketConnection connection_;
    SocketLeasePtr lease_;
    std::unique_ptr<TCPInputStream> input_;
    std::unique_ptr<os::BufferedOutputStream> output_;
};

class PlainSecureFactory final : public SecureConnectionFactory {
public:
    std::unique_ptr<SecureConnection> createConnection(const URI& target) override {
        // Counted before open, so a connection that is later refused counts too.
        ++created;
        return std::make_unique<PlainSecureConnection>(target, behaviour);
    }
    PlainSecureConnection::Behaviour behaviour;
    int created = 0;
};

class HttpsConnectionTest : public ::testing::Test {
protected:
    HttpsConnectionTest() { lookup.answer("127.0.0.1", {{127, 0, 0, 1}}); }

    std::string secure(const std::string& path) const {
        // An https address with the plain server's port: HttpsConnection checks the scheme, while
        // the socket uses only host and port.
        return "https://127.0.0.1:" + std::to_string(server.port()) + path;
    }
    HttpRequest request(const std::string& path) const {
        return HttpRequest(URI(text(secure(path))), HttpRequest::kHttp11);
    }

    testing::FakeLookup lookup;
    // Refers to lookup, so it must be declared after it and is destroyed before it.
    testing::ScopedResolver scoped{lookup};
    testing::ScriptedHttpServer server;
    PlainSecureFactory factory;
};

// Three requests arrive, /a, /from and /to, over a single connection. The POST answered with 302
// is repeated as a POST with its form body k=v.
TEST_F(HttpsConnectionTest, ReusesItsConnectionAndFollowsSecureRedirects) {
    server.on("/a", Reply::text(200, "first"));
    server.on("/from", Reply::redirect(302, secure("/to")));
    server.on("/to", Reply::chunked(200, "arrived in chunks", {5}));
    HttpsConnection connection(factory, nullptr);
    HttpResponse* response = connection.send(request("/a"));
    ASSERT_NE(response, nullptr) << utf8(connection.errorText());
    EXPECT_EQ(readAll(*response), "first");
    HttpRequest posted = request("/from");
    posted.formParameters().set(u"k", u"v");
    response = connection.post(posted);
    ASSERT_NE(response, nullptr) << utf8(connection.errorText());
    EXPECT_EQ(readAll(*response), "arrived in chunks");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_EQ(requests[2].body, "k=v");
    EXPECT_EQ(server.acceptedConnections(), 1);
    EXPECT_EQ(factory.created, 1);
}

TEST_F(HttpsConnectionTest, FailuresBecomeTheErrorText) {
    // The server's own url is a plain address, so following it would leave TLS.
    server.on("/down", Reply::redirect(301, server.url("/plain")));
    struct Case {
        const char* what;
        std::string target;
        PlainSecureConnection::Behaviour behaviour;
        std::string error;
    };
    // The redirect's message is not one perform sets; it arrives as an exception caught in call.
    // The plain target is refused before the factory is asked.
    const std::vector<Case> cases = {
        {"to a plain address", secure("/down"), {}, "Redirect from a secure to a plain address refused"},
        {"a plain target", server.url("/x"), {}, "Request is invalid"},
        {"handshake refused", secure("/x"), {true, false}, "Connection failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        factory.behaviour = c.behaviour;
        // A new object for each row, so no connection or error text carries over.
        HttpsConnection connection(factory, nullptr);
        EXPECT_EQ(connection.send(HttpRequest(URI(text(c.target)), HttpRequest::kHttp11)), nullptr);
        EXPECT_EQ(utf8(connection.errorText()), c.error);
    }
}

// The first request has no earlier response and skips the liveness check. The second finds the
// body ended, asks isAlive, and canReuse turns the exception into false, so a second connection is
// made.
TEST_F(HttpsConnectionTest, ALivenessCheckThatThrowsMeansANewConnection) {
    server.on("/a", Reply::text(200, "same"));
    factory.behaviour.aliveThrows = true;
    HttpsConnection connection(factory, nullptr);
    for (int i = 0; i < 2; ++i) {
        HttpResponse* response = connection.send(request("/a"));
        ASSERT_NE(response, nullptr) << utf8(connection.errorText());
        EXPECT_EQ(readAll(*response), "same");
    }
    EXPECT_EQ(factory.created, 2);
    EXPECT_EQ(server.acceptedConnections(), 2);
}

}  // namespace
}  // namespace net
