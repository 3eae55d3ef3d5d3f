// Decoding a day of NMEA-0183: a generated 24-hour log at 1 Hz (GGA, GSA, the
// GSV group and RMC every second, about 36 MB) goes through our NMEA receiver
// one second of sentences per read, as a receiver at 4800 bit/s delivers
// them, and the hub hands every complete fix to a listener; beside it gpsd's
// own decoder, gpsdecode, is fed the same bytes through a pipe with its output
// discarded.  Both are timed by the wall clock, from the first byte to the
// last fix (for gpsdecode, to its exit), and the bench prints MB/s for each
// and the ratio of the times; the aim is at most 1.0x.  Run it pinned
// (taskset) on an otherwise quiet machine.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/fixdispatch/FixListener.h"
#include "app/fixdispatch/GpsFix.h"
#include "base/streams/ComPort.h"
#include "base/system/Clock.h"
#include "base/testing/FakeApplication.h"
#include "base/text/String.h"
#include "bench/RatioReporter.h"
#include "gps/receiver/NmeaReceiver.h"
#include "gps/source/FixSource.h"
#include "gps/source/GpsSourceHub.h"
#include "gps/testing/TrajectorySimulator.h"

extern char** environ;

namespace {

constexpr std::uint32_t kDaySeconds = 24 * 3600;

struct DayLog {
    std::string text;
    // Where each second's sentences begin: a receiver at 4800 bit/s gets
    // about one second of them per read.
    std::vector<std::size_t> seconds;
    // Where the day ends, to check the last fix against.
    double lastLatitude = 0;
    double lastLongitude = 0;
};

const DayLog& dayLog() {
    static const DayLog log = [] {
        gps::testing::DriveOptions options;
        options.seconds = kDaySeconds;
        DayLog day;
        for (const gps::testing::DriveSample& sample : gps::testing::simulateDrive(options)) {
            day.seconds.push_back(day.text.size());
            day.text += gps::testing::nmeaEpoch(sample);
            day.lastLatitude = sample.latitude;
            day.lastLongitude = sample.longitude;
        }
        day.seconds.push_back(day.text.size());
        return day;
    }();
    return log;
}

// A port that takes every setting; the bytes come from the bench.
class NmeaBenchPort final : public os::ComPort {
public:
    bool setCommState(std::uint32_t, std::uint8_t, std::uint32_t, std::uint8_t) override { return true; }
    bool setupQueues(std::uint32_t, std::uint32_t) override { return true; }
    bool purge() override { return true; }
};

class NmeaBenchSource final : public gps::FixSource {
public:
    os::String name() const override { return gps::sourceKindName(gps::kSourceComPorts); }
};

// Counts what the hub delivers and keeps the last position, which the run
// checks against the end of the day.  (No benchmark::DoNotOptimize on the
// floats: with gcc 12 and the library's 1.7 it left garbage in them.)
class NmeaBenchListener final : public app::GpsSourceListener {
public:
    void onStatusText(const os::String&) override {}
    void onFix(const app::GpsFix& fix) override {
        if (!fix.has(app::GpsFix::FIX_POSITION)) return;
        ++fixes;
        latitude = fix.latitude;
        longitude = fix.longitude;
    }
    void onSatellites(const app::SatelliteInfo*, std::uint32_t count) override { satellites += count; }

    std::uint64_t fixes = 0;
    std::uint64_t satellites = 0;
    float latitude = 0;
    float longitude = 0;
};

// The receiver's whole way: processData of each second's bytes on the port
// thread's side, then the hub's delivery to a listener of complete fixes on
// the application's side.  The tick counter moves a second per read, as the
// receiver's epochs and expiries expect.
void BM_Receiver(benchmark::State& state) {
    const DayLog& day = dayLog();
    std::uint64_t fixes = 0;
    bool endsRight = false;
    for (auto _ : state) {
        os::ManualTickSource ticks(100000);
        const os::ScopedTickSource tickScope(ticks);
        os::testing::FakeApplication application;
        gps::GpsSourceHub hub(application);
        NmeaBenchSource source;
        NmeaBenchListener listener;
        hub.attachSources();
        hub.addListener(&listener, os::String(), app::GpsSourceHub::kCompleteFixes, false);
        hub.connect(&source);
        NmeaBenchPort port;
        const std::unique_ptr<gps::GpsReceiver> receiver = gps::NmeaReceiver::create();
        receiver->setPort(&port);
        receiver->setSource(&source);
        if (!receiver->open()) {
            state.SkipWithError("the receiver did not open");
            return;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(day.text.data());
        for (std::size_t i = 0; i + 1 < day.seconds.size(); ++i) {
            ticks.advance(1000);
            receiver->processData(bytes + day.seconds[i],
                                  static_cast<std::uint32_t>(day.seconds[i + 1] - day.seconds[i]));
            application.deliver();
        }
        // The last second is published once it has gone stale.
        ticks.advance(gps::NmeaReceiver::kStaleEpoch + 1);
        static constexpr std::uint8_t kLineEnd[] = {'\r', '\n'};
        receiver->processData(kLineEnd, sizeof kLineEnd);
        application.deliver();
        fixes = listener.fixes;
        endsRight = std::fabs(listener.latitude - day.lastLatitude) < 1e-5 &&
                    std::fabs(listener.longitude - day.lastLongitude) < 1e-5;
        hub.disconnect();
        hub.removeListener(&listener);
        hub.detachSources();
    }
    if (fixes != kDaySeconds) state.SkipWithError("the receiver did not deliver a fix for every second");
    if (!endsRight) state.SkipWithError("the last fix is not where the day ends");
    state.counters["fixes"] = static_cast<double>(fixes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * day.text.size()));
}
BENCHMARK(BM_Receiver)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

// Runs gpsdecode on the bytes through a pipe, its output to /dev/null, and
// gives the CPU seconds it used; negative when it cannot be started or does
// not end well.
double runGpsdecode(const std::string& bytes) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char program[] = "gpsdecode";
    char* argv[] = {program, nullptr};
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[0]);
    bool written = spawned == 0;
    for (std::size_t at = 0; written && at < bytes.size();) {
        const ssize_t n = write(pipeEnds[1], bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            written = false;
        } else {
            at += static_cast<std::size_t>(n);
        }
    }
    close(pipeEnds[1]);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (!written || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void BM_Gpsdecode(benchmark::State& state) {
    const std::string& bytes = dayLog().text;
    double cpu = 0;
    for (auto _ : state) {
        cpu = runGpsdecode(bytes);
        if (cpu < 0) {
            state.SkipWithError("gpsdecode did not run (scripts/setup.sh installs gpsd-clients)");
            return;
        }
    }
    // Its own CPU time: the bench's process only writes to the pipe.
    state.counters["child_cpu_ms"] = cpu * 1000;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Gpsdecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

// Prints the rates and the ratio from the median elapsed time of each
// benchmark (by its function's name).  The CPU times would
// mislead here: gpsdecode's are its own process's.
class NmeaRateReporter final : public RatioReporter {
public:
    NmeaRateReporter() : RatioReporter(0) {}

    void printRates() const {
        const double megabytes = static_cast<double>(dayLog().text.size()) / 1e6;
        std::printf("\n%.1f MB of NMEA, %u seconds at 1 Hz (medians of 3 runs)\n", megabytes, kDaySeconds);
        const double ours = medianSeconds("BM_Receiver");
        const double reference = medianSeconds("BM_Gpsdecode");
        if (ours > 0) std::printf("%-28s %8.1f MB/s\n", "our NMEA receiver", megabytes / ours);
        if (reference > 0) std::printf("%-28s %8.1f MB/s\n", "gpsdecode", megabytes / reference);
        if (ours > 0 && reference > 0) {
            std::printf("%-28s %8.2fx (aim <= 1.0x)\n", "time, ours / gpsdecode", ours / reference);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // gpsdecode gone early must not end the bench with the pipe's signal.
    std::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    dayLog();
    NmeaRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRates();
    benchmark::Shutdown();
    return 0;
}
