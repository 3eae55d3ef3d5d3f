// The HTTP client against nginx, a server written by others: each test
// starts its own nginx as a child process with a configuration of its own
// on 127.0.0.1, serving files the test generates, and judges the client by
// the bytes it hands back and by what nginx's access log says was sent.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/online/ConnectionPermission.h"
#include "app/online/TrafficCounters.h"
#include "base/system/Exception.h"
#include "base/testing/TempFolder.h"
#include "base/text/Encoding.h"
#include "net/http/HttpConnection.h"
#include "net/socket/ConnectionFactory.h"
#include "net/socket/CountingSocketStream.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/NginxServer.h"

namespace net {
namespace {

using testing::NginxLogEntry;
using testing::NginxServer;

std::string utf8(const os::String& value) { return os::toUtf8String(value); }

// Counted connections without a permission to ask, as the service
// connections are once the user has allowed them.
class CountedFactory final : public ConnectionFactory {
public:
    std::unique_ptr<SocketConnection> createConnection(const os::String& url) override {
        os::String host;
        std::uint16_t port = 0;
        if (!splitHostPort(url, host, port)) return nullptr;
        ++created;
        return std::make_unique<CountingSocketStream>(std::make_unique<TCPSocket>(host, port), nullptr,
                                                      &counters);
    }

    app::TrafficCounters counters;
    int created = 0;
};

struct ServedFile {
    const char* name;
    std::string bytes;
};

// Text that compresses well, and differs from line to line.
std::string wordsText() {
    static const char* const words[] = {"north", "street", "turn", "left",  "right", "bridge", "exit",
                                        "ring",  "keep",   "lane", "ahead", "route", "square", "town"};
    std::string text;
    std::uint32_t state = 7;
    for (int line = 0; text.size() < 200 * 1024; ++line) {
        text += std::to_string(line) + ":";
        for (int i = 0; i < 9; ++i) {
            state = state * 1103515245u + 12345u;
            text += ' ';
            text += words[(state >> 16) % (sizeof words / sizeof *words)];
        }
        text += '\n';
    }
    return text;
}

const std::vector<ServedFile>& servedFiles() {
    static const std::vector<ServedFile> files = {
        {"small.bin", testing::pseudoRandomBytes(4 * 1024 + 3, 1)},
        {"medium.bin", testing::pseudoRandomBytes(300 * 1000, 2)},
        {"large.bin", testing::pseudoRandomBytes(3 * 1024 * 1024 + 11, 3)},
        {"words.txt", wordsText()},
        {"empty.txt", std::string()},
    };
    return files;
}

const std::string& fileBytes(const std::string& name) {
    for (const ServedFile& file : servedFiles())
        if (name == file.name) return file.bytes;
    static const std::string none;
    ADD_FAILURE() << "no served file " << name;
    return none;
}

// The redirects and refusals the tests ask for, beside the files.
const char kLocations[] =
    "    location = /moved { return 301 /words.txt; }\n"
    "    location = /found-here { absolute_redirect off; return 302 /small.bin; }\n"
    "    location = /two-hops { return 301 /moved; }\n"
    "    location = /loop { return 301 /loop; }\n"
    "    location = /secret { return 403; }\n";

class HttpPeersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing judge is a broken set-up, not a reason to pass.
        ASSERT_FALSE(NginxServer::program().empty())
            << "no nginx program; scripts/setup.sh installs nginx-light";
        lookup.answer("127.0.0.1", {{127, 0, 0, 1}});
        folder = std::make_unique<os::testing::TempFolder>("nginx");
        ::mkdir(folder->hostOf("www").c_str(), 0755);
        for (const ServedFile& file : servedFiles())
            ASSERT_TRUE(testing::writeWholeFile(folder->hostOf("www/") + file.name, file.bytes));
        testing::NginxOptions options;
        options.serverLines = kLocations;
        server = std::make_unique<NginxServer>(folder->path(), options);
        ASSERT_TRUE(server->running()) << server->failure();
    }
    // The server goes before its folder, also when a test failed.
    void TearDown() override {
        server.reset();
        folder.reset();
    }

    HttpRequest request(const std::string& path) const {
        const std::string url = server->url(path);
        return HttpRequest(URI(os::fromUtf8(url.data(), url.size())), HttpRequest::kHttp11);
    }

    // The whole body in blocks of 64 KiB; "<error text>" when it fails.
    static std::string readAll(HttpResponse& response) {
        std::string body;
        std::string block(64 * 1024, '\0');
        try {
            while (std::uint32_t got = response.read(block.data(), static_cast<std::uint32_t>(block.size())))
                body.append(block.data(), got);
        } catch (const os::Exception& e) {
            return "<" + utf8(e.messageText()) + ">";
        }
        return body;
    }

    testing::FakeLookup lookup;
    testing::ScopedResolver scoped{lookup};
    std::unique_ptr<os::testing::TempFolder> folder;
    std::unique_ptr<NginxServer> server;
};

// Byte strings are compared by length first: a difference deep in a few
// MiB is better told by where it is than printed whole.
void expectSameBytes(const std::string& got, const std::string& expected) {
    ASSERT_EQ(got.size(), expected.size());
    std::size_t at = 0;
    while (at < got.size() && got[at] == expected[at]) ++at;
    EXPECT_EQ(at, got.size()) << "first difference at byte " << at;
}

TEST_F(HttpPeersTest, EveryFileArrivesWholeAndDecoded) {
    CountedFactory factory;
    HttpConnection connection(&factory, nullptr);
    std::size_t logged = 0;
    for (const ServedFile& file : servedFiles()) {
        SCOPED_TRACE(file.name);
        HttpResponse* response = connection.send(request(std::string("/") + file.name));
        ASSERT_NE(response, nullptr) << utf8(connection.errorText());
        EXPECT_EQ(response->status(), 200);
        EXPECT_EQ(utf8(HttpResponse::getErrorText(*response)), "");
        expectSameBytes(readAll(*response), file.bytes);
        const std::vector<NginxLogEntry> log = server->accessLog(++logged);
        ASSERT_EQ(log.size(), logged);
        // Every served type is compressed, but for the empty file, which is
        // below gzip's least length; the client inflated what was.
        const bool gzipped = !file.bytes.empty();
        EXPECT_EQ(log.back().contentEncoding, gzipped ? "gzip" : "-");
        EXPECT_EQ(response->statusInfo().compressed(), gzipped);
    }
    EXPECT_EQ(factory.created, 1);
}

TEST_F(HttpPeersTest, RangesGiveTheExactSliceOrAReasonedRefusal) {
    struct Case {
        const char* file;
        const char* range;
        int status;
        std::size_t first;
        std::size_t last;
    };
    const std::size_t small = fileBytes("small.bin").size();
    const std::vector<Case> cases = {
        {"small.bin", "bytes=0-0", 206, 0, 0},
        {"small.bin", "bytes=100-4097", 206, 100, 4097},
        {"small.bin", "bytes=4000-", 206, 4000, small - 1},
        {"small.bin", "bytes=-10", 206, small - 10, small - 1},
        {"small.bin", "bytes=4000-999999", 206, 4000, small - 1},
        {"large.bin", "bytes=1048575-2097152", 206, 1048575, 2097152},
        {"words.txt", "bytes=10-29", 206, 10, 29},
        {"small.bin", "bytes=4099-5000", 416, 0, 0},
        {"large.bin", "bytes=99999999-", 416, 0, 0},
    };
    HttpConnection connection(nullptr, nullptr);
    std::size_t logged = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.range);
        HttpRequest r = request(std::string("/") + c.file);
        r.headers().set(u"Range", os::fromUtf8(c.range, std::char_traits<char>::length(c.range)));
        HttpResponse* response = connection.send(r);
        ASSERT_NE(response, nullptr) << utf8(connection.errorText());
        ASSERT_EQ(response->status(), c.status);
        const std::string body = readAll(*response);
        const std::vector<NginxLogEntry> log = server->accessLog(++logged);
        ASSERT_EQ(log.size(), logged);
        const std::string& whole = fileBytes(c.file);
        // A range asks for no compression: the slice is the file's bytes.
        EXPECT_EQ(log.back().contentEncoding, "-");
        if (c.status == 206) {
            EXPECT_EQ(utf8(HttpResponse::getErrorText(*response)), "");
            expectSameBytes(body, whole.substr(c.first, c.last - c.first + 1));
            EXPECT_EQ(log.back().contentRange, "bytes " + std::to_string(c.first) + "-" +
                                                   std::to_string(c.last) + "/" +
                                                   std::to_string(whole.size()));
        } else {
            EXPECT_EQ(utf8(HttpResponse::getErrorText(*response)), "Requested Range Not Satisfiable");
            EXPECT_EQ(log.back().contentRange, "bytes */" + std::to_string(whole.size()));
        }
    }
    // The large file's slice and the refusals kept the connection.
    std::set<std::uint64_t> connections;
    for (const NginxLogEntry& entry : server->accessLog(cases.size())) connections.insert(entry.connection);
    EXPECT_EQ(connections.size(), 1u);
}

TEST_F(HttpPeersTest, GzipTextIsSmallerOnTheWireAndEqualWhenRead) {
    CountedFactory factory;
    HttpConnection connection(&factory, nullptr);
    HttpResponse* response = connection.send(request("/words.txt"));
    ASSERT_NE(response, nullptr) << utf8(connection.errorText());
    ASSERT_EQ(response->status(), 200);
    EXPECT_TRUE(response->statusInfo().compressed());
    const std::string& text = fileBytes("words.txt");
    expectSameBytes(readAll(*response), text);
    const std::vector<NginxLogEntry> log = server->accessLog(1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].contentEncoding, "gzip");
    EXPECT_LT(log[0].bodyBytes, text.size() / 2);
    // What came over the socket is the compressed body and its head.
    EXPECT_GE(factory.counters.received(), log[0].bodyBytes);
    EXPECT_LT(factory.counters.received(), log[0].bodyBytes + 1024);
}

TEST_F(HttpPeersTest, FiftyRequestsShareOneConnection) {
    CountedFactory factory;
    HttpConnection connection(&factory, nullptr);
    struct Step {
        const char* file;
        const char16_t* range;
    };
    // Bodies framed by length (ranges), by chunks (compressed) and empty
    // follow one another on the same connection.
    const Step steps[] = {
        {"small.bin", nullptr}, {"words.txt", nullptr},         {"medium.bin", nullptr},
        {"empty.txt", nullptr}, {"small.bin", u"bytes=1-1000"},
    };
    constexpr int kRequests = 50;
    for (int i = 0; i < kRequests; ++i) {
        SCOPED_TRACE(i);
        const Step& step = steps[i % 5];
        HttpRequest r = request(std::string("/") + step.file);
        if (step.range) r.headers().set(u"Range", step.range);
        HttpResponse* response = connection.send(r);
        ASSERT_NE(response, nullptr) << utf8(connection.errorText());
        ASSERT_EQ(response->status(), step.range ? 206 : 200);
        const std::string& whole = fileBytes(step.file);
        expectSameBytes(readAll(*response), step.range ? whole.substr(1, 1000) : whole);
    }
    const std::vector<NginxLogEntry> log = server->accessLog(kRequests);
    ASSERT_EQ(log.size(), std::size_t(kRequests)) << server->errorLog();
    std::set<std::uint64_t> connections;
    for (const NginxLogEntry& entry : log) connections.insert(entry.connection);
    EXPECT_EQ(connections.size(), 1u);
    EXPECT_EQ(factory.created, 1);
}

TEST_F(HttpPeersTest, RedirectsAreFollowedAndRefusalsNamed) {
    struct Case {
        const char* path;
        int status;
        const char* errorText;
        // The body's file, or none.
        const char* file;
        // Requests nginx saw for it.
        std::size_t requests;
    };
    const std::vector<Case> cases = {
        {"/missing.bin", 404, "Not Found", nullptr, 1},
        {"/secret", 403, "Forbidden", nullptr, 1},
        {"/moved", 200, "", "words.txt", 2},
        {"/found-here", 200, "", "small.bin", 2},
        {"/two-hops", 200, "", "words.txt", 3},
        // The eleventh answer is handed back as it is.
        {"/loop", 301, "Bad server response", nullptr, 1 + HttpConnection::kMaxRedirects},
    };
    std::size_t logged = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CountedFactory factory;
        HttpConnection connection(&factory, nullptr);
        HttpResponse* response = connection.send(request(c.path));
        ASSERT_NE(response, nullptr) << utf8(connection.errorText());
        EXPECT_EQ(response->status(), c.status);
        EXPECT_EQ(utf8(HttpResponse::getErrorText(*response)), c.errorText);
        const std::string body = readAll(*response);
        if (c.file) expectSameBytes(body, fileBytes(c.file));
        logged += c.requests;
        const std::vector<NginxLogEntry> log = server->accessLog(logged);
        ASSERT_EQ(log.size(), logged);
        EXPECT_EQ(log[logged - c.requests].request, std::string("GET ") + c.path + " HTTP/1.1");
        // Every hop stayed on the first connection.
        EXPECT_EQ(factory.created, 1);
        for (std::size_t i = logged - c.requests; i < logged; ++i)
            EXPECT_EQ(log[i].connection, log[logged - 1].connection);
    }
}

}  // namespace
}  // namespace net
