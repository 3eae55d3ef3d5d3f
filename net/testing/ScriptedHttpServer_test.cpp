// The scripted HTTP server judged by clients that are not ours: curl and
// Python's http.client fetch every kind of scripted answer, and what the
// server recorded is compared with what they sent.  Raw sockets check the
// requests it refuses and that stopping with clients still connected ends.
#include "net/testing/ScriptedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/testing/Programs.h"
#include "base/testing/TempFolder.h"
#include "net/testing/HttpScript.h"

namespace net::testing {
namespace {

// status stays -1 when the command could not be started or was ended by a signal. Real exit codes
// run from 0 to 255, so -1 matches no expected code.
struct Outcome {
    int status = -1;
    std::string out;
};

// Runs a command of the test's own making (no outside text in it) with a
// hard limit, its standard output captured.
Outcome runCommand(const std::string& command) {
    Outcome outcome;
    // popen hands the string to a shell, so callers quote whatever the shell would interpret. When
    // the limit runs out, timeout exits with 124, which no test here expects, so a hang shows up
    // as a wrong status.
    FILE* pipe = ::popen(("timeout 30 " + command).c_str(), "r");
    if (pipe == nullptr) return outcome;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.out.append(buffer, n);
    // Called after the output has reached its end; closing the pipe earlier would cut off a
    // command that is still writing.
    const int status = ::pclose(pipe);
    // pclose returns a wait status and not the exit code: on Linux curl's 18 arrives as 18 * 256 =
    // 4608, and WEXITSTATUS turns it back into 18.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// 52 different letters, so a lost, repeated or swapped piece changes the text, and half of it is
// the 26 lowercase ones.
std::string alphabet() { return "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"; }

// 60890 bytes: 27 fixed characters in each of 2000 lines plus 6890 digits. That takes many reads
// of a 4096-byte buffer, and the line numbers reveal a gap or a repeat that uniform text would
// hide.
std::string longText() {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + " of the scripted body\n";
    return text;
}

// Each case is a curl process of its own against one shared server, so a connection broken on
// purpose by one case cannot disturb the next.
TEST(ScriptedHttpServerTest, CurlReceivesEachScriptedAnswer) {
    ASSERT_TRUE(os::testing::programInstalled("curl"));
    ScriptedHttpServer server;
    const std::string body = longText();
    struct Case {
        const char* path;
        Reply reply;
        const char* options;
        std::string expected;  // what curl writes, then "|" and the status
        int exitCode;
    };
    // Where expected starts with "|" curl wrote no body. A status of 000 is how curl reports that
    // no response came at all. The 1xx answers sent ahead of /continue must leave no trace: curl
    // skips them and reports the final 200.
    const std::vector<Case> cases = {
        {"/length", Reply::text(200, "hello"), "", "hello|200", 0},
        {"/chunked", Reply::chunked(200, alphabet(), {10, 3}, ";name=value", {{"X-Checksum", "abc"}}), "",
         alphabet() + "|200", 0},
        {"/gzip", Reply::compressed(body, Coding::kGzip), "--compressed", body + "|200", 0},
        {"/gzip-chunked", Reply::compressed(body, Coding::kGzip, true), "--compressed", body + "|200", 0},
        {"/zlib", Reply::compressed(body, Coding::kZlib), "--compressed", body + "|200", 0},
        {"/continue", Reply::text(200, "after the interim").after(100).after(102), "",
         "after the interim|200", 0},
        {"/nothing", Reply::empty(204), "", "|204", 0},
        {"/unchanged", Reply::empty(304, {{"ETag", "\"1\""}}), "", "|304", 0},
        {"/missing", Reply::text(404, "gone"), "", "gone|404", 0},
        {"/moved", Reply::redirect(301, "/length"), "-L", "hello|200", 0},
        {"/close-delimited", Reply::closeDelimited(body), "", body + "|200", 0},
        // Partial file: the body ends before its length.
        {"/truncated", Reply::truncated("0123456789", 4), "", "0123|200", 18},
        {"/mid-body", Reply::closedMidBody(alphabet()), "", alphabet().substr(0, 26) + "|200", 18},
        // Operation timed out.
        {"/silent", Reply::silence(), "--max-time 1", "|000", 28},
        // Too many redirects: the loop is followed until curl gives up.
        {"/loop", Reply::redirect(302, "/loop"), "-L --max-redirs 3", "|302", 47},
    };
    // Everything is scripted before the first fetch, because /moved sends curl on to /length
    // within the same run.
    for (const Case& c : cases) server.on(c.path, c.reply);
    for (const Case& c : cases) {
        // The quotes keep the shell from reading | as a pipe. The URL can stay bare since none of
        // these paths holds a character special to the shell.
        const Outcome outcome =
            runCommand("curl -s " + std::string(c.options) + " -w '|%{http_code}' " + server.url(c.path));
        EXPECT_EQ(outcome.status, c.exitCode) << c.path;
        // Truncated bodies: curl writes what came, chunk boundaries decide
        // how much of the second chunk that is.
        if (std::string(c.path) == "/mid-body") {
            // The first half must be there in full; whatever arrived between it and the status is
            // left unchecked.
            EXPECT_EQ(outcome.out.substr(0, 26), alphabet().substr(0, 26)) << c.path;
            // "|200" is what -w adds after the body, so it forms the last four characters however
            // much of the body came.
            EXPECT_EQ(outcome.out.substr(outcome.out.size() - 4), "|200") << c.path;
        } else {
            EXPECT_EQ(outcome.out, c.expected) << c.path;
        }
    }
    const std::vector<RecordedRequest> requests = server.requests();
    // With --max-redirs 3 curl sends 1 + 3 = 4 requests; the fourth 302 makes it give up with exit
    // code 47.
    int loops = 0;
    for (const RecordedRequest& r : requests) loops += r.path == "/loop" ? 1 : 0;
    EXPECT_EQ(loops, 4) << "the first request and three redirects";
}

// The two curl runs follow one another, so the order of the records is known: the form first, the
// upload second.
TEST(ScriptedHttpServerTest, RecordsTheRequestBytesAsTheyArrived) {
    ASSERT_TRUE(os::testing::programInstalled("curl"));
    ScriptedHttpServer server;
    server.on("/form?x=1", Reply::text(200, "posted"));
    server.on("/upload", Reply::text(200, "uploaded"));
    // curl includes the port in Host because it is not the default port of the scheme.
    const std::string host = "127.0.0.1:" + std::to_string(server.port());

    // -d makes this a POST with a form content type. The fixed User-Agent replaces curl's own,
    // which carries its version and would spoil the exact comparison of raw below. The URL is
    // quoted because of its question mark.
    Outcome outcome = runCommand("curl -s -H 'X-Test: one two' -H 'User-Agent: judge' -d 'a=b&c=d' '" +
                                 server.url("/form?x=1") + "'");
    EXPECT_EQ(outcome.out, "posted");
    // @- takes the body from standard input, and the Transfer-Encoding header makes curl send it
    // in chunks instead of announcing a length.
    outcome = runCommand(
        "printf 'first-second' | curl -s -H 'Transfer-Encoding: chunked' -H 'User-Agent: judge' "
        "--data-binary @- " +
        server.url("/upload"));
    EXPECT_EQ(outcome.out, "uploaded");
    ASSERT_TRUE(server.waitForRequests(2));

    const std::vector<RecordedRequest> requests = server.requests();
    // An ASSERT, since the lines below index into the vector.
    ASSERT_EQ(requests.size(), 2u);
    const RecordedRequest& form = requests[0];
    EXPECT_EQ(form.method, "POST");
    EXPECT_EQ(form.target, "/form?x=1");
    // The query belongs to the path, both here and in the key given to on(); for a target in this
    // form path and target are equal.
    EXPECT_EQ(form.path, "/form?x=1");
    EXPECT_EQ(form.version, "HTTP/1.1");
    // Asked for as "host" and "X-TEST" but sent as "Host" and "X-Test": the lookup must ignore
    // case.
    EXPECT_EQ(form.header("host"), host);
    EXPECT_EQ(form.header("X-TEST"), "one two");
    EXPECT_EQ(form.header("Content-Length"), "7");
    EXPECT_EQ(form.body, "a=b&c=d");
    // Pins curl's own order of headers too: Host and Accept, then the -H ones, then those that -d
    // adds.
    EXPECT_EQ(form.raw, "POST /form?x=1 HTTP/1.1\r\nHost: " + host +
                            "\r\nAccept: */*\r\nX-Test: one two\r\nUser-Agent: judge\r\nContent-Length: 7\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n\r\na=b&c=d");
    const RecordedRequest& upload = requests[1];
    // body has the chunk framing removed while raw keeps it. The size line there is "c",
    // hexadecimal for the 12 bytes of "first-second".
    EXPECT_EQ(upload.body, "first-second");
    EXPECT_NE(upload.raw.find("\r\n\r\nc\r\nfirst-second\r\n0\r\n\r\n"), std::string::npos) << upload.raw;
    // raw must stop right after the closing chunk, with no stray bytes taken in.
    EXPECT_EQ(upload.raw.substr(upload.raw.size() - 5), "0\r\n\r\n");
    EXPECT_FALSE(upload.hasHeader("Content-Length"));
}

// One curl run fetches three URLs, which lets it reuse a connection whenever both sides allow
// that; the number of accepted connections tells whether it did.
TEST(ScriptedHttpServerTest, ConnectionsAreReusedUnlessOneSideCloses) {
    ASSERT_TRUE(os::testing::programInstalled("curl"));
    struct Case {
        const char* what;
        Reply second;
        const char* options;
        int accepted;
    };
    // When the reply to /two closes, /one and /two share the first connection and /three needs a
    // second, hence 2. A client that asks to close, or speaks HTTP/1.0, opens one for each URL,
    // hence 3.
    const Case cases[] = {
        {"kept alive", Reply::text(200, "two"), "", 1},
        {"the reply closes", Reply::text(200, "two", {{"Connection", "close"}}).close(), "", 2},
        {"the client asks to close", Reply::text(200, "two"), "-H 'Connection: close'", 3},
        {"HTTP/1.0", Reply::text(200, "two"), "--http1.0", 3},
    };
    for (const Case& c : cases) {
        // A new server for each case, so that the counts start from zero.
        ScriptedHttpServer server;
        server.on("/one", Reply::text(200, "one"));
        server.on("/two", c.second);
        server.on("/three", Reply::text(200, "three"));
        const Outcome outcome = runCommand("curl -s " + std::string(c.options) + " " + server.url("/one") +
                                           " " + server.url("/two") + " " + server.url("/three"));
        EXPECT_EQ(outcome.out, "onetwothree") << c.what;
        ASSERT_TRUE(server.waitForRequests(3)) << c.what;
        EXPECT_EQ(server.acceptedConnections(), c.accepted) << c.what;
        // Connections are numbered from 1 in the order they were accepted, so the last request
        // carries the total.
        EXPECT_EQ(server.requests().back().connection, c.accepted) << c.what;
    }
}

// The order of the fetches matters: the queued reply is used up by the first request, although its
// path has a script too, and the second request then falls back to that script.
TEST(ScriptedHttpServerTest, AbsoluteFormTargetsAndQueuedRepliesComeFirst) {
    ASSERT_TRUE(os::testing::programInstalled("curl"));
    ScriptedHttpServer server;
    server.on("/path", Reply::text(200, "by path"));
    server.next(Reply::text(200, "queued"));
    // Through the server as a proxy, curl writes the absolute form.
    const std::string proxy = "-x " + server.url("");
    EXPECT_EQ(runCommand("curl -s " + proxy + " http://elsewhere.invalid/path").out, "queued");
    EXPECT_EQ(runCommand("curl -s " + proxy + " http://elsewhere.invalid:8080/path").out, "by path");
    // With the queue empty and no script for the path, the answer is a 404 that names the path.
    EXPECT_EQ(runCommand("curl -s -w '|%{http_code}' " + server.url("/nowhere")).out,
              "no script for /nowhere|404");
    const std::vector<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    // target keeps the absolute form as sent; path drops the scheme and host, which is why the
    // script for /path matched the second request in spite of its port.
    EXPECT_EQ(requests[0].target, "http://elsewhere.invalid/path");
    EXPECT_EQ(requests[0].path, "/path");
    EXPECT_EQ(requests[0].header("Host"), "elsewhere.invalid");
    EXPECT_EQ(requests[1].target, "http://elsewhere.invalid:8080/path");
    EXPECT_EQ(requests[2].target, "/nowhere");
}

// Python's client reads the raw bytes, so the coded bodies are checked by
// its own zlib and the no-body answers by the reuse of its connection.
TEST(ScriptedHttpServerTest, PythonReadsTheCodedBodiesAndTheEndsOfBodies) {
    ASSERT_TRUE(os::testing::programInstalled("python3"));
    os::testing::TempFolder folder("scripted-http");
    ScriptedHttpServer server;
    const std::string body = longText();
    server.on("/gzip", Reply::compressed(body, Coding::kGzip));
    server.on("/zlib", Reply::compressed(body, Coding::kZlib, true));
    // Announced as deflate just like /zlib, though the bytes lack the zlib wrapper. The client
    // therefore picks the window bits by path: 31 for gzip, 15 for zlib and -15 for raw deflate.
    server.on("/raw", Reply::compressed(body, Coding::kRawDeflate));
    // These two come before /length on the same connection. Any body byte sent with a 304 or 204
    // would be taken for the start of the next response and break that fetch.
    server.on("/unchanged", Reply::empty(304));
    server.on("/nothing", Reply::empty(204));
    server.on("/length", Reply::text(200, "hello"));
    server.on("/truncated", Reply::truncated("0123456789", 4));
    server.on("/mid-body", Reply::closedMidBody(alphabet()));
    server.on("/close-delimited", Reply::closeDelimited("to the end"));
    server.on("/silent", Reply::silence());
    const std::string script = folder.hostOf("client.py");
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before Python starts. In the script get() looks up the global c at each call, so
    // assigning a new connection to c redirects the later fetches.
    std::ofstream(script) << R"(import http.client, socket, sys, zlib
port = int(sys.argv[1])
expected = open(sys.argv[2], 'rb').read()
c = http.client.HTTPConnection('127.0.0.1', port, timeout=10)
def get(path):
    c.request('GET', path)
    r = c.getresponse()
    return r, r.read()
for path, wbits in (('/gzip', 31), ('/zlib', 15), ('/raw', -15)):
    r, data = get(path)
    print(path, r.status, r.getheader('Content-Encoding'), zlib.decompress(data, wbits) == expected)
for path in ('/unchanged', '/nothing', '/length'):
    r, data = get(path)
    print(path, r.status, repr(data))
print('one connection', c.sock is not None)
for path in ('/truncated', '/mid-body'):
    c = http.client.HTTPConnection('127.0.0.1', port, timeout=10)
    c.request('GET', path)
    try:
        c.getresponse().read()
        print(path, 'complete')
    except http.client.IncompleteRead as e:
        print(path, 'incomplete', repr(e.partial[:4]))
c = http.client.HTTPConnection('127.0.0.1', port, timeout=10)
r, data = get('/close-delimited')
print('/close-delimited', r.status, repr(data))
c = http.client.HTTPConnection('127.0.0.1', port, timeout=0.5)
try:
    get('/silent')
    print('/silent answered')
except socket.timeout:
    print('/silent timed out')
)";
    const std::string expectedFile = folder.hostOf("expected.txt");
    std::ofstream(expectedFile, std::ios::binary) << body;
    const Outcome outcome =
        runCommand("python3 " + script + " " + std::to_string(server.port()) + " " + expectedFile);
    EXPECT_EQ(outcome.status, 0);
    // The output is compared as a whole, so a fetch that ends differently, or a line in another
    // order, fails too.
    EXPECT_EQ(outcome.out,
              "/gzip 200 gzip True\n"
              "/zlib 200 deflate True\n"
              "/raw 200 deflate True\n"
              "/unchanged 304 b''\n"
              "/nothing 204 b''\n"
              "/length 200 b'hello'\n"
              "one connection True\n"
              "/truncated incomplete b'0123'\n"
              "/mid-body incomplete b'abcd'\n"
              "/close-delimited 200 b'to the end'\n"
              "/silent timed out\n");
    // The six answers on the first connection came on one.
    const std::vector<RecordedRequest> requests = server.requests();
    // At least six and not exactly six, since the fetches after them are recorded as well.
    ASSERT_GE(requests.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(requests[i].connection, 1) << requests[i].path;
}

// Returns a connected socket that the caller must close, or -1.
int connectTo(std::uint16_t port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // Catches a failed socket() as well: connect on -1 fails and leads to the same return.
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return -1;
    }
    // Makes recv give up with -1 after ten seconds, so a server that never closes fails a test
    // instead of hanging it.
    timeval limit{10, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return s;
}

// Everything until the server closes (or ten seconds pass).
std::string exchange(std::uint16_t port, const std::string& request) {
    // The server may refuse and close before it has read the whole request, so the send uses
    // MSG_NOSIGNAL: without it a broken pipe would kill the test process.
    const int s = connectTo(port);
    if (s < 0) return "no connection";
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    // Signed, because recv returns -1 on the time limit or a reset and 0 on an orderly close.
    // Either ends the loop and keeps what came before.
    ssize_t n;
    while ((n = ::recv(s, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
    ::close(s);
    return answer;
}

TEST(ScriptedHttpServerTest, RequestsItCannotReadAreRefusedAndClosed) {
    ScriptedHttpServer server;
    server.on("/", Reply::text(200, "fine"));
    // The last case is the control: it is well formed, so it shows that the refusals come from the
    // requests and not from the server's state.
    const struct {
        const char* what;
        std::string request;
        const char* statusLine;
    } cases[] = {
        {"no version", "GET /\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
        {"not HTTP", "GET / SPDY/3\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
        {"a header without a colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
        {"a bad length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
        {"a bad chunk size", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         "HTTP/1.1 400 Bad Request\r\n"},
        {"a body too long", "POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n",
         "HTTP/1.1 413 Content Too Large\r\n"},
        {"a head too long", "GET / HTTP/1.1\r\nX: " + std::string(70000, 'x') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
        {"HTTP/1.0 is served and closed", "GET / HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK\r\n"},
    };
    for (const auto& c : cases) {
        const std::string answer = exchange(server.port(), c.request);
        // substr shortens itself to what is there, so an empty or cut answer is a plain mismatch
        // and throws nothing.
        EXPECT_EQ(answer.substr(0, std::string(c.statusLine).size()), c.statusLine) << c.what;
    }
    EXPECT_EQ(server.requests().size(), 1u) << "only the good request is recorded";
}

TEST(ScriptedHttpServerTest, StoppingEndsSilencesIdleClientsAndHalfRequests) {
    // Held by pointer so that the destructor can be run inside the test, after stop() has been
    // called twice.
    auto server = std::make_unique<ScriptedHttpServer>();
    server->on("/silent", Reply::silence(600000));
    // A complete request, so it is recorded and can be waited for; the other two clients never get
    // that far.
    const std::string silent = "GET /silent HTTP/1.1\r\nHost: x\r\n\r\n";
    std::vector<int> clients;
    clients.push_back(connectTo(server->port()));
    ::send(clients.back(), silent.data(), silent.size(), MSG_NOSIGNAL);
    clients.push_back(connectTo(server->port()));  // says nothing
    // Sends eight bytes, which end in the middle of the request line.
    clients.push_back(connectTo(server->port()));
    ::send(clients.back(), "GET / HT", 8, MSG_NOSIGNAL);
    // Makes sure the silent request has arrived before stop(); otherwise the test might stop a
    // server that had not yet begun its silence.
    ASSERT_TRUE(server->waitForRequests(1));
    for (int s : clients) ASSERT_GE(s, 0);
    server->stop();
    // Every client sees its connection end.
    for (int s : clients) {
        char byte;
        // 0 means the server closed the connection in order. A client left hanging would run into
        // the receive limit and get -1.
        EXPECT_EQ(::recv(s, &byte, 1, 0), 0);
        ::close(s);
    }
    // A second stop, and then the destruction of a stopped server, must return as well.
    server->stop();
    server.reset();
}

}  // namespace
}  // namespace net::testing
