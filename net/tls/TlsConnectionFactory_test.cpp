// The HTTPS client over real TLS connections to the scripted TLS server: a
// verified connection carries requests and is kept for the next one, an
// unverified server is refused with the TLS text, and only https targets
// get a connection.
#include "net/tls/TlsConnectionFactory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "net/http/HttpResponse.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/HttpScript.h"
#include "net/testing/ScriptedTlsServer.h"
#include "net/testing/TestCertificates.h"
#include "settings/Settings.h"

namespace net {
namespace {

using testing::FakeLookup;
using testing::Reply;
using testing::ScopedResolver;
using testing::ScriptedTlsServer;

std::string text(const os::String& s) { return os::toUtf8String(s); }

URI target(std::uint16_t port, const char* path) {
    const std::string url = "https://localhost:" + std::to_string(port) + path;
    return URI(os::fromUtf8(url.data(), url.size()));
}

// Turns a null response or an unreadable body into a text in angle brackets, so a failed request
// shows as a mismatch in the comparison rather than a null dereference.
std::string bodyOf(HttpResponse* response) {
    if (response == nullptr) return "<no response>";
    os::String body;
    os::String error;
    if (!readUtf8Text(*response, body, error)) return "<" + text(error) + ">";
    return text(body);
}

// Tests the condition before each pause of 10 ms, up to 500 times, so it gives up after about 5
// seconds. The call in the return decides the result.
bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 500 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

class TlsConnectionFactoryTest : public ::testing::Test {
protected:
    TlsConnectionFactoryTest() { lookup.answer("localhost", {{127, 0, 0, 1}}); }
    // The settings object is shared by the whole process, so the CA path is cleared here;
    // otherwise it would carry over into later tests. The body runs before root is destroyed.
    ~TlsConnectionFactoryTest() override { settings::Settings::instance().TrustedCAFile.set(os::Path(u"")); }
    // Tests that need a successful handshake call this before the first request; the others run
    // with no CA file named.
    void trustTestCa() {
        ASSERT_TRUE(testing::writeCaFile(root.hostOf("ca.pem"), false));
        settings::Settings::instance().TrustedCAFile.set(os::Path(u"\\ca.pem"));
    }

    FakeLookup lookup;
    // Holds a reference to lookup, so it must be declared after it and is destroyed before it.
    ScopedResolver scoped{lookup};
    os::testing::TempDeviceRoot root;
    TLSConnectionFactory factory{nullptr, nullptr};
};

TEST_F(TlsConnectionFactoryTest, AVerifiedConnectionCarriesRequestsAndIsKeptForTheNext) {
    trustTestCa();
    ScriptedTlsServer server;
    server.on("/one", Reply::text(200, "first"));
    server.on("/two", Reply::text(200, "second"));
    HttpsConnection client(factory, nullptr);

    EXPECT_EQ(bodyOf(client.send(HttpRequest(target(server.port(), "/one"), HttpRequest::kHttp11))), "first")
        << text(client.errorText());
    // Just the path differs from the first target; host and port are the same.
    EXPECT_TRUE(client.canReuse(target(server.port(), "/two")));
    EXPECT_EQ(bodyOf(client.send(HttpRequest(target(server.port(), "/two"), HttpRequest::kHttp11))), "second")
        << text(client.errorText());
    // The second reply has been read by now, so a reconnect between the requests would have made a
    // second handshake.
    EXPECT_TRUE(eventually([&] { return server.handshakes() == 1; }))
        << "one handshake for both requests, not " << server.handshakes();
}

TEST_F(TlsConnectionFactoryTest, AServerThatCannotBeVerifiedIsRefused) {
    // No CA file: the test server's certificate chains to nothing trusted.
    ScriptedTlsServer server;
    // Scripted although the handshake fails first: were the server accepted by mistake, send would
    // return a response and the null check would catch it.
    server.on("/one", Reply::text(200, "first"));
    HttpsConnection client(factory, nullptr);
    EXPECT_EQ(client.send(HttpRequest(target(server.port(), "/one"), HttpRequest::kHttp11)), nullptr);
    // rfind with position 0 matches at the start alone, so this is a prefix test; the code after
    // the text may vary.
    EXPECT_EQ(text(client.errorText()).rfind("Connection failed", 0), 0u) << text(client.errorText());
}

TEST_F(TlsConnectionFactoryTest, OnlyHttpsTargetsGetAConnection) {
    EXPECT_EQ(factory.createConnection(URI(os::String(u"http://localhost:80/"))), nullptr);
    // Building the connection does not connect it, so nothing has to listen on port 8443.
    const std::unique_ptr<SecureConnection> connection =
        factory.createConnection(URI(os::String(u"https://localhost:8443/x")));
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(text(connection->host()), "localhost");
    EXPECT_EQ(connection->port(), 8443);
}

}  // namespace
}  // namespace net
