/*
 * Checks the HTTP client by what reaches a scripted server on the loopback address and by what the
 * caller gets back. Most tests queue or register replies first, because a send blocks until its
 * answer is there, then send through a connection and compare the server's record of raw requests
 * and accepted connections. Tests of the request alone write into a string and need no socket. The
 * server's record and its count of accepted connections grow through a whole test, so tests that
 * loop over rows subtract the values noted before each row.
 */
#include "net/http/HttpConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/Printers.h"
#include "base/text/Encoding.h"
#include "base/threads/Event.h"
#include "net/socket/ConnectionFactory.h"
#include "net/socket/StreamExceptions.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/LoopbackServer.h"
#include "net/testing/ScriptedHttpServer.h"

namespace net {
namespace {

using testing::Reply;

os::String text(const std::string& utf8) { return os::fromUtf8(utf8.data(), utf8.size()); }
std::string utf8(const os::String& value) { return os::toUtf8String(value); }

// Reads until a read returns zero, which marks the end of the body. The block is small, so a body
// of 5000 bytes takes at least 50 reads and crosses many block borders. An exception from a read
// passes through to the caller, which the test of incomplete bodies depends on.
std::string readAll(HttpResponse& response) {
    std::string body;
    char block[100];
    while (std::uint32_t got = response.read(block, sizeof block)) body.append(block, got);
    return body;
}

// Collects what a request writes.
class StringOutput final : public os::OutputStream {
public:
    void close() override {}
    const os::String& name() const override {
        static const os::String name(u"StringOutput");
        return name;
    }
    void flush() override {}
    // Single bytes and blocks go to the same string, so the text keeps the order in which the
    // request wrote them, whichever call it used.
    void writeByte(std::uint8_t byte) override { bytes.push_back(static_cast<char>(byte)); }
    std::uint32_t write(const void* buffer, std::uint32_t count) override {
        bytes.append(static_cast<const char*>(buffer), count);
        return count;
    }
    // The position is the count of bytes so far. As seeking does nothing, output can grow only at
    // its end.
    std::int64_t tell() override { return static_cast<std::int64_t>(bytes.size()); }
    void seek(std::int64_t, std::int32_t) override {}
    std::string bytes;
};

// The test framework builds a new fixture for each test, so the replies, the recorded requests and
// the accepted count of one test do not reach the next.
class HttpConnectionTest : public ::testing::Test {
protected:
    HttpConnectionTest() {
        lookup.answer("127.0.0.1", {{127, 0, 0, 1}});
        // Both names lead to the same address. A request for other.test therefore still arrives at
        // the scripted server, while the client sees another host.
        lookup.answer("other.test", {{127, 0, 0, 1}});
    }

    std::string url(const std::string& path) const { return server.url(path); }
    HttpRequest request(const std::string& path, std::int32_t version = HttpRequest::kHttp11) const {
        return HttpRequest(URI(text(url(path))), version);
    }
    // The Host line expected for a request to the server. It holds while the server's port is not
    // 80, since the default port would be left out.
    std::string host() const { return "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"; }

    // The order of these members matters: the resolver scope is built with a reference to the
    // lookup, so the lookup must be declared first, and it is then destroyed after the scope.
    testing::FakeLookup lookup;
    testing::ScopedResolver scoped{lookup};
    testing::ScriptedHttpServer server;
};

// One request and the exact bytes it must produce. The path makes the request, fill then changes
// it, and the method decides between send and post. The host part stays a placeholder because the
// port is known only when the server runs.
struct Shape {
    const char* what;
    std::string path;
    std::int32_t method;
    std::function<void(HttpRequest&)> fill;
    // The bytes after the request line's target and the Host line are put
    // in place of "{host}".
    std::string expected;
};

// The comparison covers the raw request byte for byte, so order counts too: request line, Host,
// the caller's headers in list order, Accept-Encoding, then Content-Length and Content-Type when
// there is a body.
TEST_F(HttpConnectionTest, RequestBytesOnTheWire) {
    // The client adds this line itself after the caller's headers. The rows without it are those
    // with a Range that is not empty or with an Accept-Encoding of the caller's own.
    const std::string ae = "Accept-Encoding: gzip\r\n";
    const std::vector<Shape> shapes = {
        {"plain GET", "/a", HttpRequest::kGet, [](HttpRequest&) {},
         "GET /a HTTP/1.1\r\n{host}" + ae + "\r\n"},
        {"path ending in ?", "/a?", HttpRequest::kGet,
         [](HttpRequest& r) { r.queryParameters().set(u"x", u"1"); },
         "GET /a?x=1 HTTP/1.1\r\n{host}" + ae + "\r\n"},
        {"path with a query", "/a?k=v", HttpRequest::kGet,
         [](HttpRequest& r) { r.queryParameters().set(u"x", u"1"); },
         "GET /a?k=v&x=1 HTTP/1.1\r\n{host}" + ae + "\r\n"},
        {"query then form, values encoded", "/a", HttpRequest::kGet,
         [](HttpRequest& r) {
             // Set before the query parameters, yet expected after them: the order of the two
             // lists is fixed, not the order of the calls. The one character U+00E4 is two bytes
             // in UTF-8, hence %C3%A4.
             r.formParameters().set(u"f", u"\u00E4");
             // A space becomes "+", and "&" becomes %26 because a bare one would start a new pair.
             r.queryParameters().set(u"q", u"a b&c");
             r.queryParameters().set(u"n", u"~-_.");
         },
         "GET /a?q=a+b%26c&n=~-_.&f=%C3%A4 HTTP/1.1\r\n{host}" + ae + "\r\n"},
        {"POST form wins over XML", "/p", HttpRequest::kPost,
         [](HttpRequest& r) {
             r.formParameters().set(u"a", u"1 2");
             // The body becomes "a=1+2&b=x": five bytes, the joining "&" and three more give the
             // Content-Length of 9.
             r.formParameters().set(u"b", u"x");
             r.queryParameters().set(u"q", u"z");
             // A body of form parameters takes precedence, so this text must leave no trace in the
             // request.
             r.setXmlText(u"<ignored/>");
         },
         "POST /p?q=z HTTP/1.1\r\n{host}" + ae +
             "Content-Length: 9\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\na=1+2&b=x"},
        {"POST XML as UTF-8", "/p", HttpRequest::kPost,
         [](HttpRequest& r) {
             // Content-Length counts UTF-8 bytes, not characters: the tags take 3 and 4, the four
             // letters 2, 2, 1 and 2, together 14.
             r.setXmlText(u"<t>\u0141\u00F3d\u017A</t>");
             // Set as well to show that XML is chosen over JSON when both are there.
             r.setJsonText(u"{}");
         },
         "POST /p HTTP/1.1\r\n{host}" + ae +
             "Content-Length: 14\r\nContent-Type: text/xml; charset=\"utf-8\"\r\n\r\n<t>\xC5\x81\xC3\xB3"
             "d\xC5\xBA</t>"},
        {"POST JSON", "/p", HttpRequest::kPost, [](HttpRequest& r) { r.setJsonText(u"{\"a\":1}"); },
         "POST /p HTTP/1.1\r\n{host}" + ae +
             "Content-Length: 7\r\nContent-Type: application/json\r\n\r\n{\"a\":1}"},
        {"POST without a body", "/p", HttpRequest::kPost, [](HttpRequest&) {},
         "POST /p HTTP/1.1\r\n{host}" + ae + "\r\n"},
        {"headers in order, set replaces", "/h", HttpRequest::kGet,
         [](HttpRequest& r) {
             r.setUserAgent(u"first");
             r.headers().set(u"X-One", u"1");
             // Matches the entry made by setUserAgent despite the different case. Only the value
             // is replaced: the name keeps its first spelling and its place ahead of X-One.
             r.headers().set(u"user-agent", u"Agent/2");
         },
         "GET /h HTTP/1.1\r\n{host}User-Agent: Agent/2\r\nX-One: 1\r\n" + ae + "\r\n"},
        {"Range: no compression asked", "/r", HttpRequest::kGet,
         [](HttpRequest& r) { r.headers().set(u"Range", u"bytes=10-"); },
         "GET /r HTTP/1.1\r\n{host}Range: bytes=10-\r\n\r\n"},
        {"empty Range counts as none", "/r", HttpRequest::kGet,
         [](HttpRequest& r) { r.headers().set(u"Range", u""); },
         "GET /r HTTP/1.1\r\n{host}Range: \r\n" + ae + "\r\n"},
        {"own Accept-Encoding", "/e", HttpRequest::kGet,
         [](HttpRequest& r) { r.headers().set(u"accept-encoding", u"identity"); },
         "GET /e HTTP/1.1\r\n{host}accept-encoding: identity\r\n\r\n"},
        {"Latin-1 header value", "/l", HttpRequest::kGet,
         [](HttpRequest& r) { r.headers().set(u"X-Name", u"J\u00FCrgen"); },
         "GET /l HTTP/1.1\r\n{host}X-Name: J\xFCrgen\r\n" + ae + "\r\n"},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        server.next(Reply::text(200, "ok"));
        HttpRequest r = request(shape.path);
        shape.fill(r);
        // A new connection for each row, so no row depends on the channel or the response left by
        // the one before.
        HttpConnection connection(nullptr, nullptr);
        HttpResponse* response = shape.method == HttpRequest::kGet ? connection.send(r) : connection.post(r);
        ASSERT_NE(response, nullptr) << utf8(connection.errorText());
        EXPECT_EQ(readAll(*response), "ok");
        const auto requests = server.requests();
        ASSERT_FALSE(requests.empty());
        std::string expected = shape.expected;
        // The 6 is the length of "{host}". A row without the placeholder would make replace throw
        // std::out_of_range, so each expected text must contain it.
        expected.replace(expected.find("{host}"), 6, host());
        EXPECT_EQ(requests.back().raw, expected);
    }
}

// Which port is the default depends on the scheme: 80 is dropped for http but written for https.
// The Host line is expected in HTTP/1.0 requests as well.
TEST(HttpRequestTest, HostLineLeavesOutTheDefaultPort) {
    struct Case {
        const char16_t* target;
        std::string host;
    };
    const std::vector<Case> cases = {
        {u"http://example.org/x", "Host: example.org\r\n"},
        {u"http://example.org:8080/x", "Host: example.org:8080\r\n"},
        {u"https://example.org/x", "Host: example.org\r\n"},
        {u"https://example.org:80/x", "Host: example.org:80\r\n"},
    };
    for (const auto& c : cases) {
        StringOutput out;
        ASSERT_TRUE(HttpRequest(URI(c.target), HttpRequest::kHttp10).write(out, HttpRequest::kGet));
        EXPECT_EQ(out.bytes, "GET /x HTTP/1.0\r\n" + c.host + "Accept-Encoding: gzip\r\n\r\n");
    }
}

// A refusal must come before the first byte is written, otherwise part of a request would already
// be on the channel. The valid versions and methods are 0 and 1, so the rows take the numbers just
// outside them.
TEST(HttpRequestTest, RefusedRequestsWriteNothing) {
    struct Case {
        const char* what;
        std::int32_t version;
        std::int32_t method;
        std::function<void(HttpRequest&)> fill;
    };
    const std::vector<Case> cases = {
        {"version -1", -1, HttpRequest::kGet, [](HttpRequest&) {}},
        {"version 2", 2, HttpRequest::kGet, [](HttpRequest&) {}},
        {"method 2", HttpRequest::kHttp11, 2, [](HttpRequest&) {}},
        {"line break in a header", HttpRequest::kHttp11, HttpRequest::kGet,
         [](HttpRequest& r) { r.headers().set(u"X-A", u"a\r\nInjected: 1"); }},
        {"line break in a name", HttpRequest::kHttp11, HttpRequest::kGet,
         [](HttpRequest& r) { r.headers().set(u"X\nY", u"a"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The constructor takes any version; only write checks it, which is why the refusal shows
        // there.
        HttpRequest r(URI(u"http://example.org/x"), c.version);
        c.fill(r);
        StringOutput out;
        EXPECT_FALSE(r.write(out, c.method));
        EXPECT_EQ(out.bytes, "");
    }
    StringOutput out;
    // A default-constructed address is no valid target, so this fails with a good version and a
    // good method.
    EXPECT_FALSE(HttpRequest(URI(), HttpRequest::kHttp11).write(out, HttpRequest::kGet));
}

// Writing a request can fail in two ways, by an exception for a character above 255 and by
// returning false. Through a connection both end alike: a null response and a reason in errorText.
TEST_F(HttpConnectionTest, FailuresBecomeTheErrorText) {
    struct Case {
        const char* what;
        std::function<void(HttpRequest&)> fill;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"non-Latin-1 header", [](HttpRequest& r) { r.headers().set(u"X-City", u"\u0141\u00F3d\u017A"); },
         "Attempt to send non Latin1 character through HTTP."},
        {"injected header", [](HttpRequest& r) { r.headers().set(u"X-A", u"a\r\nB: c"); },
         "Request is invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HttpConnection connection(nullptr, nullptr);
        HttpRequest r = request("/f");
        c.fill(r);
        EXPECT_EQ(connection.send(r), nullptr);
        EXPECT_EQ(utf8(connection.errorText()), c.error);
    }
    // Neither of the two requests got as far as the server.
    EXPECT_TRUE(server.requests().empty());

    // The same text in a body goes out as UTF-8.
    server.next(Reply::text(200, "ok"));
    HttpConnection connection(nullptr, nullptr);
    HttpRequest r = request("/f");
    // The same characters that made the header fail: the Latin-1 limit applies to the request line
    // and headers, not to bodies. These four letters arrive as seven bytes.
    r.setXmlText(u"\u0141\u00F3d\u017A");
    ASSERT_NE(connection.post(r), nullptr) << utf8(connection.errorText());
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests()[0].body,
              "\xC5\x81\xC3\xB3"
              "d\xC5\xBA");

    // Nobody listens: the socket's text.
    HttpConnection refused(nullptr, nullptr);
    HttpRequest nowhere(URI(text("http://127.0.0.1:" +
                                 std::to_string(testing::LoopbackServer::refusedPort()) + "/")),
                        HttpRequest::kHttp11);
    EXPECT_EQ(refused.send(nowhere), nullptr);
    EXPECT_FALSE(refused.errorText().isEmpty());

    // A broken answer.
    server.next(Reply::raw("HTTP/1.1 200\r\n\r\n"));
    // The status line stops right after the code, without the space that HTTP requires there. The
    // connection still holds the unread answer to the post above, which this call replaces.
    EXPECT_EQ(connection.send(request("/bad")), nullptr);
    EXPECT_EQ(utf8(connection.errorText()), "Response is invalid");
}

TEST_F(HttpConnectionTest, ChannelsAreReusedOnlyWhenTheyMayBe) {
    // One pair of requests over a single HttpConnection. The last field is how many connections
    // the server must accept for the pair: 1 when the channel is used again, 2 when a new one is
    // opened.
    struct Case {
        const char* what;
        Reply first;
        std::function<void(HttpRequest&)> fill;
        bool readFirst;
        std::string secondHost;
        int accepts;
    };
    // The three rows with 1 cover the ways a body can end without ending the channel, by length or
    // by chunks, with and without gzip. In each of the other rows one condition for reuse is
    // missing.
    const std::vector<Case> cases = {
        {"read to its end", Reply::text(200, "one"), [](HttpRequest&) {}, true, "127.0.0.1", 1},
        {"chunked, read to its end", Reply::chunked(200, "chunked body", {4}), [](HttpRequest&) {}, true,
         "127.0.0.1", 1},
        {"gzip, read to its end", Reply::compressed("packed body", testing::Coding::kGzip),
         [](HttpRequest&) {}, true, "127.0.0.1", 1},
        {"left unread", Reply::text(200, "one"), [](HttpRequest&) {}, false, "127.0.0.1", 2},
        {"Connection: close asked", Reply::text(200, "one"),
         [](HttpRequest& r) { r.headers().set(u"Connection", u"Close"); }, true, "127.0.0.1", 2},
        {"another host", Reply::text(200, "one"), [](HttpRequest&) {}, true, "other.test", 2},
        {"closed by the server", Reply::text(200, "one").close(), [](HttpRequest&) {}, true, "127.0.0.1", 2},
        {"close-delimited", Reply::closeDelimited("to the end"), [](HttpRequest&) {}, true, "127.0.0.1", 2},
    };
    int acceptedBefore = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.next(c.first);
        server.next(Reply::text(200, "two"));
        HttpConnection connection(nullptr, nullptr);
        HttpRequest first = request("/1");
        c.fill(first);
        HttpResponse* response = connection.send(first);
        ASSERT_NE(response, nullptr) << utf8(connection.errorText());
        // A body left unread still has its bytes on the channel, where they would be taken for the
        // start of the next answer. Such a channel must not be used again.
        if (c.readFirst) {
            EXPECT_FALSE(readAll(*response).empty());
        }
        // A closing server has closed before the second request goes.
        if (c.first.closes()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Only the name may differ; port and server are the same. The second connection for
        // other.test thus follows from comparing host names, not addresses.
        const std::string second = "http://" + c.secondHost + ":" + std::to_string(server.port()) + "/2";
        response = connection.send(HttpRequest(URI(text(second)), HttpRequest::kHttp11));
        ASSERT_NE(response, nullptr) << utf8(connection.errorText());
        EXPECT_EQ(readAll(*response), "two");
        EXPECT_EQ(server.acceptedConnections() - acceptedBefore, c.accepts);
        // Moves the mark to the current total so that the next row counts only its own
        // connections.
        acceptedBefore = server.acceptedConnections();
    }

    // HTTP/1.0 requests are not followed by another on their channel.
    server.next(Reply::text(200, "one", {{"Connection", "keep-alive"}}));
    server.next(Reply::text(200, "two"));
    HttpConnection connection(nullptr, nullptr);
    // The server offers keep-alive here, but the version of the request decides: the second
    // request must open a connection of its own.
    HttpResponse* response = connection.send(request("/1", HttpRequest::kHttp10));
    ASSERT_NE(response, nullptr);
    readAll(*response);
    ASSERT_NE(connection.send(request("/2")), nullptr);
    EXPECT_EQ(server.acceptedConnections() - acceptedBefore, 2);
}

TEST_F(HttpConnectionTest, TheCancelEventEndsAWaitForTheAnswer) {
    server.next(Reply::silence(20000));
    os::Event cancel(true, false);
    HttpConnection connection(nullptr, &cancel);
    // Sets the event from another thread while the main thread is blocked in send, the only way to
    // reach a wait that is already going on.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel.set();
    });
    const auto start = std::chrono::steady_clock::now();
    // A check that does not leave the test on failure, because the thread is joined only on the
    // next line and destroying a joinable std::thread ends the program.
    EXPECT_EQ(connection.send(request("/quiet")), nullptr);
    canceller.join();
    // Far above the 300 milliseconds until the event is set, so a slow machine still passes, while
    // a send that ignored the event and waited on would not.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(connection.errorText().isEmpty());
}

TEST_F(HttpConnectionTest, BodiesEndingEarlyFailWhileRead) {
    server.next(Reply::truncated("0123456789", 4));
    HttpConnection connection(nullptr, nullptr);
    // The head is complete, so send succeeds. The missing bytes are noticed only when the body is
    // read.
    HttpResponse* response = connection.send(request("/t"));
    ASSERT_NE(response, nullptr);
    try {
        readAll(*response);
        ADD_FAILURE() << "no exception";
    } catch (const HTTPProtocolException& e) {
        EXPECT_EQ(utf8(e.messageText()), "Response body is incomplete");
    }
}

struct RedirectCase {
    int status;
    std::int32_t method;
    // What reaches /to: its method, or "" when the redirect is the answer.
    std::string method2;
    // Whether X-Mark must reach the target. It is not looked at when method2 is empty, since the
    // loop goes on to the next row before that check.
    bool keepsHeaders;
};

TEST_F(HttpConnectionTest, RedirectsByStatusAndMethod) {
    const std::vector<RedirectCase> cases = {
        {301, HttpRequest::kGet, "GET", true},  {301, HttpRequest::kPost, "POST", true},
        {302, HttpRequest::kGet, "GET", true},  {302, HttpRequest::kPost, "POST", true},
        {303, HttpRequest::kGet, "GET", false}, {303, HttpRequest::kPost, "GET", false},
        {307, HttpRequest::kGet, "GET", true},  {307, HttpRequest::kPost, "", true},
    };
    server.on("/to", Reply::text(200, "arrived"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + (c.method == HttpRequest::kGet ? " GET" : " POST"));
        const std::size_t before = server.requests().size();
        const int acceptedBefore = server.acceptedConnections();
        // Queued for the next request only, which is the one for /from. The request that follows
        // it finds the lasting reply registered for /to.
        server.next(Reply::redirect(c.status, url("/to")));
        HttpConnection connection(nullptr, nullptr);
        HttpRequest r = request("/from");
        r.headers().set(u"X-Mark", u"1");
        if (c.method == HttpRequest::kPost) r.formParameters().set(u"a", u"b");
        HttpResponse* response = c.method == HttpRequest::kGet ? connection.send(r) : connection.post(r);
        ASSERT_NE(response, nullptr) << utf8(connection.errorText());
        const auto requests = server.requests();
        // 307 after POST: the redirect itself is handed to the caller, and the server has seen a
        // single request.
        if (c.method2.empty()) {
            EXPECT_EQ(response->status(), c.status);
            EXPECT_EQ(requests.size() - before, 1u);
            continue;
        }
        EXPECT_EQ(response->status(), 200);
        EXPECT_EQ(readAll(*response), "arrived");
        // Has to stop the test on failure, because the entry at index before is read below.
        ASSERT_EQ(requests.size() - before, 2u);
        const auto& second = requests.back();
        EXPECT_EQ(second.path, "/to");
        EXPECT_EQ(second.method, c.method2);
        EXPECT_EQ(second.hasHeader("X-Mark"), c.keepsHeaders);
        // 301 and 302 repeat the POST with its form, while 303 turns it into a GET without a body.
        EXPECT_EQ(second.body, c.method2 == "POST" ? "a=b" : "");
        // The redirect's body was drained and its channel used again.
        EXPECT_EQ(second.connection, requests[before].connection);
        EXPECT_EQ(server.acceptedConnections() - acceptedBefore, 1);
    }
}

// A Location that is only a path takes scheme, host and port from the request that was redirected,
// and its own query is kept.
TEST_F(HttpConnectionTest, APathAsLocationStaysOnTheServer) {
    server.on("/from", Reply::redirect(302, "/to?x=1"));
    server.on("/to?x=1", Reply::text(200, "arrived"));
    HttpConnection connection(nullptr, nullptr);
    HttpResponse* response = connection.send(request("/from"));
    ASSERT_NE(response, nullptr) << utf8(connection.errorText());
    EXPECT_EQ(response->status(), 200);
    EXPECT_EQ(readAll(*response), "arrived");
    // The request line with its line end is 22 characters long, so the comparison covers it and
    // the Host line and ignores the headers after them.
    EXPECT_EQ(server.requests().back().raw.substr(0, 22 + host().size()),
              "GET /to?x=1 HTTP/1.1\r\n" + host());
}

TEST_F(HttpConnectionTest, ARedirectLoopStopsAfterTenFollows) {
    server.on("/loop", Reply::redirect(302, url("/loop")));
    HttpConnection connection(nullptr, nullptr);
    HttpResponse* response = connection.send(request("/loop"));
    ASSERT_NE(response, nullptr) << utf8(connection.errorText());
    EXPECT_EQ(response->status(), 302);
    // The first request and ten follows make eleven. The eleventh answer is again a 302 and comes
    // back as an ordinary response, not as a failure.
    EXPECT_EQ(server.requests().size(), 1u + HttpConnection::kMaxRedirects);
    // One connection for all eleven requests shows that every redirect's body was read to its end
    // before the next request went out.
    EXPECT_EQ(server.acceptedConnections(), 1);
}

TEST_F(HttpConnectionTest, CredentialsStayWithTheirHost) {
    const std::string elsewhere = "http://other.test:" + std::to_string(server.port()) + "/to";
    server.on("/same", Reply::redirect(301, url("/to")));
    server.on("/away", Reply::redirect(302, elsewhere));
    server.on("/to", Reply::text(200, "arrived"));
    // Both redirects end at /to on the same server. Only the host name in the Location differs,
    // and that alone decides whether the credentials go along.
    for (const bool away : {false, true}) {
        SCOPED_TRACE(away ? "another host" : "the same host");
        HttpConnection connection(nullptr, nullptr);
        HttpRequest r = request(away ? "/away" : "/same");
        r.headers().set(u"Authorization", u"Bearer secret");
        r.headers().set(u"Cookie", u"session=1");
        r.headers().set(u"X-Keep", u"1");
        ASSERT_NE(connection.send(r), nullptr) << utf8(connection.errorText());
        const auto second = server.requests().back();
        EXPECT_EQ(second.path, "/to");
        EXPECT_EQ(second.hasHeader("Authorization"), !away);
        EXPECT_EQ(second.hasHeader("Cookie"), !away);
        EXPECT_TRUE(second.hasHeader("X-Keep"));
        if (away) {
            // The Host line is made from the new target, not carried over from the first request.
            EXPECT_EQ(second.header("Host"), "other.test:" + std::to_string(server.port()));
        }
    }
}

TEST_F(HttpConnectionTest, RedirectsChooseTheirConnectionByScheme) {
    const std::string port = std::to_string(server.port());
    // The scripted server speaks plain HTTP; a plain factory stands in for
    // the secure one to see which factory a target is given to.
    TCPConnectionFactory secure;
    server.on("/up", Reply::redirect(302, "https://127.0.0.1:" + port + "/s"));
    server.on("/s", Reply::redirect(302, url("/down")));
    // Registered although it must never be asked for: a client that followed the last redirect
    // would get a 200 here, and the checks for null below would fail.
    server.on("/down", Reply::text(200, "plain"));

    HttpConnection withoutSecure(nullptr, nullptr);
    // The first hop is plain and succeeds. The call fails at the https target, and a plain factory
    // is not used in place of the absent secure one.
    EXPECT_EQ(withoutSecure.send(request("/up")), nullptr);
    EXPECT_EQ(utf8(withoutSecure.errorText()), "No secure connection is available");

    HttpConnection connection(nullptr, nullptr);
    // The connection keeps only the pointer, so the factory has to outlive it; it is declared
    // earlier and therefore destroyed later.
    connection.setSecureFactory(&secure);
    EXPECT_EQ(connection.send(request("/up")), nullptr);
    EXPECT_EQ(utf8(connection.errorText()), "Redirect from a secure to a plain address refused");
    // The refusal comes before anything is sent to the plain address, so /s is the last request
    // the server saw.
    EXPECT_EQ(server.requests().back().path, "/s");
}

TEST_F(HttpConnectionTest, ResponseBodiesKeepToTheRequestsLimit) {
    server.next(Reply::text(200, std::string(5000, 'x')));
    server.next(Reply::text(200, std::string(5000, 'x')));
    HttpConnection connection(nullptr, nullptr);
    HttpRequest r = request("/big");
    r.setBodyLimit(4096);
    // 5000 bytes against a limit of 4096: send itself already fails, before the caller reads
    // anything.
    EXPECT_EQ(connection.send(r), nullptr);
    EXPECT_EQ(utf8(connection.errorText()), "Response body is too large");
    // The limit is inclusive: a body of exactly 5000 bytes passes. The request and the connection
    // can both be used again after the failure.
    r.setBodyLimit(5000);
    HttpResponse* response = connection.send(r);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(readAll(*response).size(), 5000u);
}

}  // namespace
}  // namespace net
