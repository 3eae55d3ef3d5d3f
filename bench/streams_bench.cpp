// Checksums, digests and the buffered file reader beside zlib, mbed TLS and
// stdio, measured in one run.  Compare each Os* line with the line after it.
#include <benchmark/benchmark.h>

#include <mbedtls/md5.h>
#include <mbedtls/sha1.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/system/Checksums.h"
#include "base/text/String.h"
#include "bench/RatioReporter.h"
#include "platform/FileSystem.h"

namespace {

// Times one pass over the same 1 MiB of generated bytes with each of our routines and with its
// reference, so the two lines of a pair differ only in the implementation. The checksum and digest
// benchmarks read the bytes from memory. The two file readers go through a temporary copy that the
// first of them to run creates. BENCHMARK registers each function under its own name, and main
// pairs those names for the ratios.
constexpr std::size_t kBytes = 1 << 20;

// Built on the first call and then shared. Benchmarks call it before their timed loop, so
// generating the bytes is never counted.
const std::vector<std::uint8_t>& data() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> v(kBytes);
        std::uint32_t x = 12345;
        for (auto& b : v) {
            // Unsigned arithmetic wraps modulo 2^32, so every run gets the same bytes. The first
            // step gives 3554416254, whose bits 16 to 23 are 220, the first byte.
            x = x * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(x >> 16);
        }
        return v;
    }();
    return bytes;
}

void setBytes(benchmark::State& state) { state.SetBytesProcessed(std::int64_t(state.iterations()) * kBytes); }

// --- CRC-32 -----------------------------------------------------------------

void OsCrc32(benchmark::State& state) {
    const auto& d = data();
    for (auto _ : state) benchmark::DoNotOptimize(os::crc32(d.data(), d.size()));
    setBytes(state);
}
BENCHMARK(OsCrc32);

void ZlibCrc32(benchmark::State& state) {
    const auto& d = data();
    // zlib starts a new checksum from 0. The length fits uInt, being 1048576.
    for (auto _ : state) benchmark::DoNotOptimize(::crc32(0, d.data(), static_cast<uInt>(d.size())));
    setBytes(state);
}
BENCHMARK(ZlibCrc32);

// --- MD5 --------------------------------------------------------------------

void OsMd5(benchmark::State& state) {
    const auto& d = data();
    std::uint8_t digest[16];
    for (auto _ : state) {
        os::md5Digest(d.data(), d.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    setBytes(state);
}
BENCHMARK(OsMd5);

void MbedMd5(benchmark::State& state) {
    const auto& d = data();
    unsigned char digest[16];
    for (auto _ : state) {
        mbedtls_md5_ret(d.data(), d.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    setBytes(state);
}
BENCHMARK(MbedMd5);

// --- SHA-1 ------------------------------------------------------------------

void OsSha1(benchmark::State& state) {
    const auto& d = data();
    std::uint8_t digest[20];
    for (auto _ : state) {
        // A fresh context for each pass, so its setup is part of the measured time, as it is
        // inside the one-call mbed TLS function.
        os::Sha1Context c;
        c.init();
        c.update(d.data(), d.size());
        c.final(digest);
        benchmark::DoNotOptimize(digest);
    }
    setBytes(state);
}
BENCHMARK(OsSha1);

void MbedSha1(benchmark::State& state) {
    const auto& d = data();
    unsigned char digest[20];
    for (auto _ : state) {
        mbedtls_sha1_ret(d.data(), d.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    setBytes(state);
}
BENCHMARK(MbedSha1);

// --- Buffered file reading, 4 bytes at a time ---------------------------------

// One file in a temporary device root, shared by both readers.
struct BenchFile {
    std::string folder;
    std::string hostPath;
    BenchFile() {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/orvalis-bench-XXXXXX";
        folder = mkdtemp(pattern);
        hostPath = folder + "/bench.bin";
        FILE* f = std::fopen(hostPath.c_str(), "wb");
        std::fwrite(data().data(), 1, data().size(), f);
        std::fclose(f);
        platform::setDeviceRoot(folder.c_str());
    }
    ~BenchFile() {
        // The file goes first, since rmdir removes only an empty folder.
        unlink(hostPath.c_str());
        rmdir(folder.c_str());
    }
};

BenchFile& benchFile() {
    static BenchFile file;
    return file;
}

void OsBufferedRead4(benchmark::State& state) {
    // Called for its effect: the file and device root must exist before the device path below is
    // opened.
    benchFile();
    for (auto _ : state) {
        os::BufferedInputStream in(new os::FileInputStream(os::String(u"\\bench.bin")), 8192);
        // The loop ends at the first read that doesn't return 4. The size is a multiple of 4, so
        // 262144 words are summed and no tail is dropped.
        std::uint32_t word = 0, sum = 0;
        while (in.read(&word, 4) == 4) sum += word;
        benchmark::DoNotOptimize(sum);
    }
    setBytes(state);
}
BENCHMARK(OsBufferedRead4);

void StdioFread4(benchmark::State& state) {
    const std::string& path = benchFile().hostPath;
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        // Must come before the first read on the stream. The size matches the 8192 given to our
        // reader.
        std::setvbuf(f, nullptr, _IOFBF, 8192);
        std::uint32_t word = 0, sum = 0;
        while (std::fread(&word, 1, 4, f) == 4) sum += word;
        std::fclose(f);
        benchmark::DoNotOptimize(sum);
    }
    setBytes(state);
}
BENCHMARK(StdioFread4);

}  // namespace

int main(int argc, char** argv) {
    // Each row holds a label, our benchmark and its reference. The names must stay equal to the
    // registered function names.
    return runPairBench(argc, argv, "ours / zlib, mbed TLS and stdio",
                        {
                            {"CRC-32 / zlib", "OsCrc32", "ZlibCrc32"},
                            {"MD5 / mbed TLS", "OsMd5", "MbedMd5"},
                            {"SHA-1 / mbed TLS", "OsSha1", "MbedSha1"},
                            {"buffered 4-byte reads / fread", "OsBufferedRead4", "StdioFread4"},
                        });
}
