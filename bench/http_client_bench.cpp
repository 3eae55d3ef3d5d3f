// HTTP GET over loopback: our HTTP client beside libcurl's easy interface,
// both against one nginx that the bench starts (gzip off, keep-alive on,
// sendfile), serving files of pseudo-random bytes it writes first.  Each
// side keeps one connection for all its requests: ours one HttpConnection,
// libcurl one easy handle.  Both ask for gzip, which the server does not
// give, so the same bytes cross the socket for both.
//
// (a) one body of 64 MiB per iteration: MB/s; (b) 1000 keep-alive GETs of
// a 1 KiB file per iteration: requests per second.  Before the runs each
// side fetches both files once and must hand back their bytes exactly.  It
// prints the rates from the medians of five runs and ours / libcurl; the
// aim is at least 0.8x each.  Run it pinned (taskset) on a quiet machine:
// nginx runs beside it as one process.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "base/testing/TempFolder.h"
#include "base/text/Encoding.h"
#include "bench/RatioReporter.h"
#include "net/http/HttpConnection.h"
#include "net/socket/DnsResolver.h"
#include "net/testing/NginxServer.h"

namespace {

constexpr std::size_t kLargeBytes = 64u << 20;
constexpr std::size_t kSmallBytes = 1024;
constexpr int kSmallRequests = 1000;
// What each side asks the socket for at most, for the large body.
constexpr std::size_t kReadBlock = 256 * 1024;

struct Served {
    std::string large = net::testing::pseudoRandomBytes(kLargeBytes, 11);
    std::string small = net::testing::pseudoRandomBytes(kSmallBytes, 12);
    os::testing::TempFolder folder{"http-bench"};
    std::unique_ptr<net::testing::NginxServer> server;

    Served() {
        const std::string root = folder.path() + "/www";
        net::testing::NginxOptions options;
        options.gzip = false;
        // The folder must exist before the files go in; the server makes
        // it, and serves whatever is there when a request comes.
        server = std::make_unique<net::testing::NginxServer>(folder.path(), options);
        if (!server->running()) return;
        if (!net::testing::writeWholeFile(root + "/large.bin", large) ||
            !net::testing::writeWholeFile(root + "/small.bin", small))
            server.reset();
    }
    bool running() const { return server && server->running(); }
    std::string url(const char* path) const { return server->url(path); }
};

Served& served() {
    static Served s;
    return s;
}

// ---- ours -----------------------------------------------------------------

net::HttpRequest ourRequest(const std::string& url) {
    net::HttpRequest request(net::URI(os::fromUtf8(url.data(), url.size())), net::HttpRequest::kHttp11);
    request.setBodyLimit(2 * kLargeBytes);
    return request;
}

// The body's byte count (into keep, when given); -1 on failure.
std::int64_t ourGet(net::HttpConnection& connection, const net::HttpRequest& request,
                    std::vector<char>& block, std::string* keep = nullptr) {
    net::HttpResponse* response = connection.send(request);
    if (!response || response->status() != 200) return -1;
    std::int64_t total = 0;
    try {
        while (const std::uint32_t got =
                   response->read(block.data(), static_cast<std::uint32_t>(block.size()))) {
            total += got;
            if (keep) keep->append(block.data(), got);
        }
    } catch (const os::Exception&) {
        return -1;
    }
    return total;
}

bool ourSideIsRight(net::HttpConnection& connection, std::vector<char>& block) {
    const Served& s = served();
    std::string large, small;
    return ourGet(connection, ourRequest(s.url("/large.bin")), block, &large) >= 0 && large == s.large &&
           ourGet(connection, ourRequest(s.url("/small.bin")), block, &small) >= 0 && small == s.small;
}

void BM_OursLargeBody(benchmark::State& state) {
    if (!served().running()) {
        state.SkipWithError("nginx did not start (scripts/setup.sh installs nginx-light)");
        return;
    }
    net::HttpConnection connection(nullptr, nullptr);
    std::vector<char> block(kReadBlock);
    if (!ourSideIsRight(connection, block)) {
        state.SkipWithError("our client did not fetch the files exactly");
        return;
    }
    const net::HttpRequest request = ourRequest(served().url("/large.bin"));
    for (auto _ : state) {
        if (ourGet(connection, request, block) != std::int64_t(kLargeBytes)) {
            state.SkipWithError("a body came short");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLargeBytes));
}
BENCHMARK(BM_OursLargeBody)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void BM_OursSmallRequests(benchmark::State& state) {
    if (!served().running()) {
        state.SkipWithError("nginx did not start (scripts/setup.sh installs nginx-light)");
        return;
    }
    net::HttpConnection connection(nullptr, nullptr);
    std::vector<char> block(kReadBlock);
    const net::HttpRequest request = ourRequest(served().url("/small.bin"));
    for (auto _ : state) {
        for (int i = 0; i < kSmallRequests; ++i) {
            if (ourGet(connection, request, block) != std::int64_t(kSmallBytes)) {
                state.SkipWithError("a small body came short");
                return;
            }
        }
    }
    state.counters["requests/s"] =
        benchmark::Counter(kSmallRequests, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OursSmallRequests)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// ---- libcurl --------------------------------------------------------------

struct CurlSink {
    std::int64_t total = 0;
    std::string* keep = nullptr;
};

std::size_t curlWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<CurlSink*>(user);
    sink->total += static_cast<std::int64_t>(size * count);
    if (sink->keep) sink->keep->append(data, size * count);
    return size * count;
}

// One easy handle, kept: it keeps its connection between transfers.
class CurlClient {
public:
    CurlClient() : handle_(curl_easy_init()) {
        if (!handle_) return;
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, curlWrite);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &sink_);
        curl_easy_setopt(handle_, CURLOPT_ACCEPT_ENCODING, "gzip");
        curl_easy_setopt(handle_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
        curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
        // The receive buffer ours reads into, so that both sides ask the
        // socket for the same amounts.
        curl_easy_setopt(handle_, CURLOPT_BUFFERSIZE, long(kReadBlock));
    }
    ~CurlClient() {
        if (handle_) curl_easy_cleanup(handle_);
    }
    CurlClient(const CurlClient&) = delete;
    CurlClient& operator=(const CurlClient&) = delete;

    bool valid() const { return handle_ != nullptr; }
    std::int64_t get(const std::string& url, std::string* keep = nullptr) {
        sink_ = CurlSink{0, keep};
        curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
        if (curl_easy_perform(handle_) != CURLE_OK) return -1;
        long status = 0;
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
        return status == 200 ? sink_.total : -1;
    }

private:
    CURL* handle_;
    CurlSink sink_;
};

bool curlSideIsRight(CurlClient& client) {
    const Served& s = served();
    std::string large, small;
    return client.get(s.url("/large.bin"), &large) >= 0 && large == s.large &&
           client.get(s.url("/small.bin"), &small) >= 0 && small == s.small;
}

void BM_CurlLargeBody(benchmark::State& state) {
    CurlClient client;
    if (!served().running() || !client.valid() || !curlSideIsRight(client)) {
        state.SkipWithError("libcurl did not fetch the files exactly");
        return;
    }
    const std::string url = served().url("/large.bin");
    for (auto _ : state) {
        if (client.get(url) != std::int64_t(kLargeBytes)) {
            state.SkipWithError("a body came short");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLargeBytes));
}
BENCHMARK(BM_CurlLargeBody)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void BM_CurlSmallRequests(benchmark::State& state) {
    CurlClient client;
    if (!served().running() || !client.valid()) {
        state.SkipWithError("nginx or libcurl did not start");
        return;
    }
    const std::string url = served().url("/small.bin");
    for (auto _ : state) {
        for (int i = 0; i < kSmallRequests; ++i) {
            if (client.get(url) != std::int64_t(kSmallBytes)) {
                state.SkipWithError("a small body came short");
                return;
            }
        }
    }
    state.counters["requests/s"] =
        benchmark::Counter(kSmallRequests, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CurlSmallRequests)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// Prints the rates and ours / libcurl from the median elapsed times.
class HttpRateReporter final : public RatioReporter {
public:
    HttpRateReporter() : RatioReporter(0) {}

    void printRates() const {
        std::printf("\nloopback HTTP/1.1 against nginx (medians of 5 runs)\n");
        const double oursLarge = medianSeconds("BM_OursLargeBody");
        const double curlLarge = medianSeconds("BM_CurlLargeBody");
        const double oursSmall = medianSeconds("BM_OursSmallRequests");
        const double curlSmall = medianSeconds("BM_CurlSmallRequests");
        const double mb = static_cast<double>(kLargeBytes) / 1e6;
        if (oursLarge > 0) std::printf("%-34s %10.0f MB/s\n", "64 MiB body, ours", mb / oursLarge);
        if (curlLarge > 0) std::printf("%-34s %10.0f MB/s\n", "64 MiB body, libcurl", mb / curlLarge);
        if (oursLarge > 0 && curlLarge > 0)
            std::printf("%-34s %10.2fx (aim >= 0.8x)\n", "throughput, ours / libcurl", curlLarge / oursLarge);
        if (oursSmall > 0)
            std::printf("%-34s %10.0f requests/s\n", "1 KiB keep-alive GETs, ours",
                        kSmallRequests / oursSmall);
        if (curlSmall > 0)
            std::printf("%-34s %10.0f requests/s\n", "1 KiB keep-alive GETs, libcurl",
                        kSmallRequests / curlSmall);
        if (oursSmall > 0 && curlSmall > 0)
            std::printf("%-34s %10.2fx (aim >= 0.8x)\n", "requests/s, ours / libcurl", curlSmall / oursSmall);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // The process's resolver over the system's lookup, as the program has.
    const std::shared_ptr<net::DnsResolver> resolver = net::DnsResolver::instance();
    resolver->start();
    served();
    int status = 0;
    {
        HttpRateReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.printRates();
    }
    if (!served().running() && served().server) {
        std::fprintf(stderr, "%s\n", served().server->failure().c_str());
        status = 1;
    }
    // The server goes before the process does.
    served().server.reset();
    resolver->stop();
    net::DnsResolver::releaseInstance();
    curl_global_cleanup();
    benchmark::Shutdown();
    return status;
}
