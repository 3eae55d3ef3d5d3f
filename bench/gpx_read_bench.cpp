// Reading a large GPX track: a generated file of 10^6 track points (position,
// elevation, time) read through our track reader, point by point as the
// demo track and the import read it, beside GPSBabel reading the same file
// into its own track list (`gpsbabel -t -i gpx -f FILE`, which reads and
// writes nothing).  One run each, repeated three times for the medians; the
// bench prints MB/s for both and the ratio of the times; the aim is at most
// 1.0x.  Run it pinned (taskset) on an otherwise quiet machine.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/fixdispatch/GpsFix.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/text/Encoding.h"
#include "bench/QuietProgram.h"
#include "bench/RatioReporter.h"
#include "tracks/exchange/ExchangeFormats.h"
#include "tracks/exchange/Gpx.h"

namespace {

constexpr int kPoints = 1000000;

struct TrackFile {
    std::string folder;
    std::string path;
    double megabytes = 0;
};

const TrackFile& trackFile() {
    static const TrackFile* made = [] {
        auto* f = new TrackFile;
        char pattern[] = "/tmp/gpx_read_benchXXXXXX";
        f->folder = mkdtemp(pattern) ? pattern : "";
        f->path = f->folder + "/track.gpx";
        std::ofstream out(f->path, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<gpx version=\"1.0\" creator=\"orvalis bench\" xmlns=\"http://www.topografix.com/GPX/1/0\">\n"
               "<trk><name>long drive</name><trkseg>\n";
        char line[160];
        for (int i = 0; i < kPoints; ++i) {
            const int seconds = i % 86400;
            std::snprintf(line, sizeof line,
                          "<trkpt lat=\"%.6f\" lon=\"%.6f\"><ele>%.1f</ele>"
                          "<time>2026-%02d-%02dT%02d:%02d:%02dZ</time></trkpt>\n",
                          48.0 + i * 1e-6, 11.0 + i * 2e-6, 500.0 + (i % 300) * 0.1, 1 + (i / 86400) % 12,
                          1 + (i / 86400) % 28, seconds / 3600, seconds / 60 % 60, seconds % 60);
            out << line;
        }
        out << "</trkseg></trk>\n</gpx>\n";
        out.close();
        std::ifstream in(f->path, std::ios::binary | std::ios::ate);
        f->megabytes = static_cast<double>(in.tellg()) / 1e6;
        return f;
    }();
    return *made;
}

void BM_OurReader(benchmark::State& state) {
    const TrackFile& file = trackFile();
    for (auto _ : state) {
        // As the program opens track files: through a 64 KiB buffer.
        std::unique_ptr<tracks::ExchangeReader> reader =
            tracks::makeGpxTrackReader(std::make_unique<os::BufferedInputStream>(
                new os::FileInputStream(os::fromUtf8(file.path.data(), file.path.size())), 65536));
        app::GpsFix fix;
        int points = 0;
        while (reader->readPoint(fix)) ++points;
        if (points != kPoints) {
            state.SkipWithError("our reader did not read every point");
            return;
        }
        benchmark::DoNotOptimize(fix);
    }
}
BENCHMARK(BM_OurReader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

bool runGpsbabel(const std::string& path) {
    return runQuietly({"gpsbabel", "-t", "-i", "gpx", "-f", path}, true);
}

void BM_Gpsbabel(benchmark::State& state) {
    const TrackFile& file = trackFile();
    for (auto _ : state) {
        if (!runGpsbabel(file.path)) {
            state.SkipWithError("gpsbabel did not run (scripts/setup.sh installs it)");
            return;
        }
    }
}
BENCHMARK(BM_Gpsbabel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

class GpxRatioReporter final : public RatioReporter {
public:
    GpxRatioReporter() : RatioReporter(0) {}

    void printRatio() const {
        const TrackFile& file = trackFile();
        std::printf("\n%d track points, %.1f MB of GPX (medians of 3 runs)\n", kPoints, file.megabytes);
        const double ours = medianSeconds("BM_OurReader");
        const double reference = medianSeconds("BM_Gpsbabel");
        if (ours > 0) std::printf("%-28s %8.1f MB/s\n", "our reader", file.megabytes / ours);
        if (reference > 0)
            std::printf("%-28s %8.1f MB/s\n", "gpsbabel -t -i gpx", file.megabytes / reference);
        if (ours > 0 && reference > 0)
            std::printf("%-28s %8.2fx (aim <= 1.0x)\n", "time, ours / gpsbabel", ours / reference);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    trackFile();
    GpxRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    std::system(("rm -rf '" + trackFile().folder + "'").c_str());
    return 0;
}
