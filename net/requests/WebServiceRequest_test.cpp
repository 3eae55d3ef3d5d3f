// Service requests against the scripted servers: each result code with its
// error text, the request as it reaches the server, the worker that posts
// the result, cancelling by deletion, and the https path with its
// certificate check.
#include "net/requests/WebServiceRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/online/ConnectionPermission.h"
#include "app/servertalk/ClientIdentity.h"
#include "app/testing/FreshSettings.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "base/threads/Event.h"
#include "net/http/HttpConnection.h"
#include "net/requests/ServiceHttpRequest.h"
#include "net/socket/CountingSocketStream.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/ScriptedHttpServer.h"
#include "net/testing/ScriptedTlsServer.h"
#include "net/testing/TestCertificates.h"
#include "net/testing/UsableNetwork.h"
#include "settings/Settings.h"

namespace net {
namespace {

using testing::Reply;

os::String text(const std::string& utf8) { return os::fromUtf8(utf8.data(), utf8.size()); }
std::string utf8(const os::String& value) { return os::toUtf8String(value); }

using testing::UsableNetwork;

// A request whose preparation a test chooses.
class ProbeRequest final : public UserAgentServiceRequest {
public:
    ProbeRequest(const std::string& base, const std::string& path, std::int32_t method = 0,
                 os::Event* stop = nullptr, std::uint16_t port = 0)
        : UserAgentServiceRequest(text(base), port, text(path), stop, method) {}
    // Stops the worker while prepare and factory still exist, because a running worker calls the
    // overrides below. The base's destructor would do it too late.
    ~ProbeRequest() override { stopWorker(); }

    bool prepareRequest(HttpRequest& request) override {
        ++prepared;
        return prepare ? prepare(request) : true;
    }
    ConnectionFactory& connectionFactory() override { return factory; }

    // Left empty, it accepts the request as it stands; a function that returns false makes execute
    // end with kNotPrepared.
    std::function<bool(HttpRequest&)> prepare;
    int prepared = 0;
    ServiceConnectionFactory factory;
};

// Gives each test a scripted plain server, a network status and a lookup of its own, so that a
// request can run its whole way to a server on this machine.
class WebServiceRequestTest : public ::testing::Test {
protected:
    WebServiceRequestTest() {
        app::testing::freshSettings();
        app::ConnectionStatus::install(&network);
        lookup.answer("127.0.0.1", {{127, 0, 0, 1}});
        lookup.answer("localhost", {{127, 0, 0, 1}});
    }
    // The installed status points to a member, so it is withdrawn before that member is destroyed.
    // The settings are made fresh again because a test may leave them changed, as the one that
    // forbids every connection does.
    ~WebServiceRequestTest() override {
        app::ConnectionStatus::install(nullptr);
        app::testing::freshSettings();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(server.port()) + "/"; }

    UsableNetwork network;
    testing::FakeLookup lookup;
    // Declared after lookup, which it refers to, so that it is destroyed first.
    testing::ScopedResolver scoped{lookup};
    testing::ScriptedHttpServer server;
};

// Covers every result code but kNoResponse, which has the next test to itself.
TEST_F(WebServiceRequestTest, EachOutcomeHasItsResultAndErrorText) {
    server.on("/ok", Reply::text(200, "the body"));
    server.on("/missing", Reply::text(404, "no such thing"));
    // The connection follows this redirect by itself, so the case expects the body of /ok and not
    // a refusal for status 302.
    server.on("/moved", Reply::redirect(302, "/ok"));
    // The response has arrived when its body breaks off, so the result has to be kResponseRefused
    // and not kNoResponse.
    server.on("/cut", Reply::truncated(std::string(5000, 'x'), 100));
    struct Case {
        const char* path;
        bool prepare;
        std::int32_t result;
        const char* error;
        const char* body;
    };
    // A star as the error stands for any text that is not empty. The body column is compared only
    // where kSucceeded is expected.
    const Case cases[] = {
        {"/ok", true, WebServiceRequest::kSucceeded, "", "the body"},
        {"/ok", false, WebServiceRequest::kNotPrepared, "", ""},
        {"/missing", true, WebServiceRequest::kResponseRefused, "Not Found", ""},
        {"/moved", true, WebServiceRequest::kSucceeded, "", "the body"},
        {"/cut", true, WebServiceRequest::kResponseRefused, "*", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The server's list of requests grows from case to case, so a refused request is measured
        // against the size just before it.
        const std::size_t before = server.requests().size();
        ProbeRequest request(base(), c.path);
        request.prepare = [&](HttpRequest&) { return c.prepare; };
        EXPECT_EQ(request.execute(nullptr), c.result);
        if (std::string(c.error) == "*") {
            EXPECT_FALSE(request.errorText().isEmpty()) << "a body that breaks off says why";
        } else {
            EXPECT_EQ(utf8(request.errorText()), c.error);
        }
        if (c.result == WebServiceRequest::kSucceeded) {
            EXPECT_EQ(std::string(request.responseBody().begin(), request.responseBody().end()), c.body);
        }
        if (!c.prepare) {
            EXPECT_EQ(server.requests().size(), before) << "a refused request sends nothing";
        }
    }
}

// Reaches kNoResponse by three routes: a connect that fails, a permission that refuses, and a base
// that target cannot parse, which ends the run before there is a connection.
TEST_F(WebServiceRequestTest, NoResponseCarriesTheConnectionsReason) {
    // A port nobody listens on: the server is stopped and its port is free.
    testing::ScriptedHttpServer gone;
    // The port is read while the server still runs, as the URL needs it after the stop.
    const std::string closed = "http://127.0.0.1:" + std::to_string(gone.port()) + "/";
    gone.stop();
    ProbeRequest refused(closed, "/x");
    EXPECT_EQ(refused.execute(nullptr), WebServiceRequest::kNoResponse);
    EXPECT_FALSE(refused.errorText().isEmpty());

    // The settings forbid every connection: the permission's text, and the
    // server never hears of it.
    settings::Settings::instance().InetPermission.set(1);
    ProbeRequest forbidden(base(), "/x");
    EXPECT_EQ(forbidden.execute(nullptr), WebServiceRequest::kNoResponse);
    EXPECT_EQ(utf8(forbidden.errorText()), "Connection forbidden by settings.");
    // The text alone would not show when the permission was asked. A count of 0 does: the refusal
    // came before the connect. The first request does not disturb the count, since it went to
    // another server.
    EXPECT_EQ(server.acceptedConnections(), 0);

    // A base that is no URL the client can speak ("ftp" is taken for a
    // host, and what follows its colon for a port).
    ProbeRequest ftp("ftp://127.0.0.1/", "/x");
    EXPECT_EQ(ftp.execute(nullptr), WebServiceRequest::kNoResponse);
    EXPECT_EQ(utf8(ftp.errorText()), "Port too big or not a number");
}

// Checks the requests as the server recorded them, not as the client built them.
TEST_F(WebServiceRequestTest, TheRequestCarriesTheUserAgentPortPathAndMethod) {
    server.next(Reply::text(200, "posted"));
    // The path replaces the base's and the port the base's port.
    ProbeRequest post("http://127.0.0.1:1/ignored", "/forecast?day=1", WebServiceRequest::kPost, nullptr,
                      server.port());
    post.prepare = [](HttpRequest& request) {
        request.formParameters().set(os::String(u"city"), os::String(u"Nowa Ruda"));
        return true;
    };
    ASSERT_EQ(post.execute(nullptr), WebServiceRequest::kSucceeded) << utf8(post.errorText());
    // Ends the test here when nothing has arrived, because back() on an empty list is undefined.
    ASSERT_TRUE(server.waitForRequests(1));
    const testing::RecordedRequest seen = server.requests().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/forecast?day=1");
    EXPECT_EQ(seen.version, "HTTP/1.1");
    EXPECT_EQ(seen.header("User-Agent"), utf8(app::userAgent()));
    EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded");
    // Form encoding writes a space as a plus sign, so "Nowa Ruda" arrives as "Nowa+Ruda".
    EXPECT_EQ(seen.body, "city=Nowa+Ruda");

    // A whole URL as the path is the request target itself.
    server.next(Reply::text(200, "got"));
    const std::string absolute = base() + "files/a.ysc";
    ProbeRequest get(absolute, absolute);
    ASSERT_EQ(get.execute(nullptr), WebServiceRequest::kSucceeded) << utf8(get.errorText());
    // The server counts over the whole test, so the second request is awaited as 2.
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_EQ(server.requests().back().method, "GET");
    EXPECT_EQ(server.requests().back().target, absolute);
}

TEST_F(WebServiceRequestTest, AStartedRequestPostsItsResultAndDeletionCancelsIt) {
    // Must exist before start, since the worker posts only when it finds an application.
    os::testing::FakeApplication application;
    server.on("/ok", Reply::text(200, "done"));
    server.on("/hang", Reply::silence(60000));

    ProbeRequest request(base(), "/ok");
    ASSERT_TRUE(request.start(-1234));
    ASSERT_TRUE(application.waitForPosts(-1234));
    // The message is posted from inside run, while the thread is still ending. Stopping the worker
    // waits for that end before the body is read.
    request.stopWorker();
    ASSERT_EQ(application.posted().size(), 1u);
    EXPECT_EQ(application.posted()[0].parameter, WebServiceRequest::kSucceeded);
    EXPECT_EQ(std::string(request.responseBody().begin(), request.responseBody().end()), "done");

    // A request deleted while its server is silent ends its worker at once,
    // not after the server's minute.
    const auto begin = std::chrono::steady_clock::now();
    {
        // Declared before the request and so destroyed after it: the request only borrows the
        // event, and its worker may use it until the request's destructor is done.
        os::Event stop(true, false);
        ProbeRequest hanging(base(), "/hang", 0, &stop);
        ASSERT_TRUE(hanging.start(-1235));
        // The first request was /ok, so a count of 2 means that /hang has reached the server.
        // Deletion then meets a worker that waits for a reply, not one that has yet to connect.
        ASSERT_TRUE(server.waitForRequests(2));
    }
    // The server stays silent for 60 seconds, so any time below 30 shows that the wait was broken
    // off, with room left for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
    // The request is gone by now, but its cancelled run has still posted, with kNoResponse as no
    // reply ever came.
    ASSERT_TRUE(application.waitForPosts(-1235));
    EXPECT_EQ(application.posted().back().parameter, WebServiceRequest::kNoResponse);
}

// Sends the same request twice, first without and then with a CA file in the settings, so that the
// trust alone decides the outcome.
TEST_F(WebServiceRequestTest, HttpsTargetsAreVerifiedAgainstTheTrustedCas) {
    os::testing::TempDeviceRoot root;
    testing::ScriptedTlsServer secure;
    secure.on("/forecast", Reply::text(200, "sunny"));
    // Hides the fixture's base(), which names the plain server.
    const std::string base = "https://localhost:" + std::to_string(secure.port()) + "/";

    ProbeRequest untrusted(base, "/forecast");
    EXPECT_EQ(untrusted.execute(nullptr), WebServiceRequest::kNoResponse);
    // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the text open.
    EXPECT_EQ(utf8(untrusted.errorText()).rfind("Connection failed", 0), 0u) << utf8(untrusted.errorText());

    ASSERT_TRUE(testing::writeCaFile(root.hostOf("ca.pem"), false));
    // The file written above under its host path is named here by its path on the device.
    settings::Settings::instance().TrustedCAFile.set(os::Path(u"\\ca.pem"));
    ProbeRequest trusted(base, "/forecast");
    EXPECT_EQ(trusted.execute(nullptr), WebServiceRequest::kSucceeded) << utf8(trusted.errorText());
    EXPECT_EQ(std::string(trusted.responseBody().begin(), trusted.responseBody().end()), "sunny");
    // The setting must not go on naming a file of root, which ends with this test.
    settings::Settings::instance().TrustedCAFile.set(os::Path(u""));
}

// Does without the fixture, because nothing is sent: the headers are read from the requests
// themselves.
TEST(ServiceHttpRequest, CarriesOneUserAgentThatASecondSettingReplaces) {
    const URI target(os::String(u"http://weather.example/forecast"));
    ServiceHttpRequest first(target, HttpRequest::kHttp11);
    ServiceHttpRequest second(target, HttpRequest::kHttp10);
    EXPECT_EQ(utf8(first.headers().get(os::String(u"User-Agent"))), utf8(app::userAgent()));
    EXPECT_EQ(utf8(second.headers().get(os::String(u"User-Agent"))), utf8(app::userAgent()));
    EXPECT_EQ(second.version(), HttpRequest::kHttp10);

    first.setUserAgent(os::String(u"other"));
    // A count of 1 shows that the second setting replaced the first; an appended header would make
    // it 2.
    EXPECT_EQ(first.headers().count(), 1u);
    EXPECT_EQ(utf8(first.headers().get(os::String(u"User-Agent"))), "other");
}

}  // namespace
}  // namespace net
