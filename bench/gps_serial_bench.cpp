// An hour of a serial GPS receiver: a generated one-hour log at 1 Hz (GGA,
// GSA, the GSV group and RMC every second, about 1.8 MB) is written into a
// pseudo-terminal as fast as the reading side takes it.  Ours reads the
// terminal as the COM port source does, through a port thread and the hub,
// and a listener counts the complete fixes it is handed; beside it gpsd
// reads the same bytes from a pseudo-terminal of its own, and a libgps client
// counts the position reports it sends.  Both are timed by the wall clock
// from the first byte of the hour to its last fix; before that each has
// found its receiver on a few seconds of an earlier hour.  The bench prints
// fixes per second for both and the ratio of the times; the aim is at most
// 1.0x.  Run it pinned (taskset) on an otherwise quiet machine.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <gps.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/fixdispatch/FixListener.h"
#include "app/fixdispatch/GpsFix.h"
#include "app/modules/GpsReceiverSettings.h"
#include "base/testing/FakeApplication.h"
#include "base/text/String.h"
#include "bench/RatioReporter.h"
#include "gps/serial/ComGpsSource.h"
#include "gps/serial/ComPortThreads.h"
#include "gps/serial/ReceiverLoop.h"
#include "gps/source/GpsSourceHub.h"
#include "gps/testing/TrajectorySimulator.h"
#include "platform/SerialPort.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kHourSeconds = 3600;

struct HourLog {
    std::string hour;
    // Seconds before the hour, for finding the receiver, one string each.
    std::vector<std::string> lead;
    // One second after the hour: its first sentence closes the hour's last.
    std::string tail;
};

const HourLog& hourLog() {
    static const HourLog log = [] {
        HourLog h;
        gps::testing::DriveOptions options;
        options.seconds = kHourSeconds + 1;
        const std::vector<gps::testing::DriveSample> drive = gps::testing::simulateDrive(options);
        for (std::size_t i = 0; i < drive.size(); ++i) {
            (i < kHourSeconds ? h.hour : h.tail) += gps::testing::nmeaEpoch(drive[i]);
        }
        gps::testing::DriveOptions before;
        before.seconds = 120;
        before.start = os::DateTime::fromFields(2026, 6, 14, 21, 0, 0, 0, true);
        for (const gps::testing::DriveSample& sample : gps::testing::simulateDrive(before))
            h.lead.push_back(gps::testing::nmeaEpoch(sample));
        return h;
    }();
    return log;
}

// A pseudo-terminal pair in raw mode; the bench plays the receiver on the
// master side and keeps the slave open so that settings survive the reader's
// closing and reopening.
struct Pty {
    Pty() {
        char path[256] = {};
        if (::openpty(&master, &slave, path, nullptr, nullptr) != 0) return;
        termios tio{};
        ::tcgetattr(slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
        name = path;
    }
    ~Pty() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
    bool writeAll(const std::string& bytes) const {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(master, bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }
    int master = -1;
    int slave = -1;
    std::string name;
};

// Writes the lead seconds, one every 50 ms, until found() says the reader
// has the receiver; false when it never does.
template <class Found>
bool findReceiver(const Pty& pty, const HourLog& log, Found found) {
    for (const std::string& second : log.lead) {
        if (!pty.writeAll(second)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (found()) return true;
    }
    return false;
}

class BenchSettings final : public app::GpsReceiverSettings {
public:
    bool comPortsMethod() override { return true; }
    std::int32_t comPortsBitRate() override { return 0; }
    bool autoTurnOnBluetooth() override { return false; }
    bool isProtocolEnabled(const os::String& key, bool) override { return key.equals(os::String(u"nmea")); }
    bool isComPortEnabled(std::int32_t port) override { return port == 1; }
};

class CountingListener final : public app::GpsSourceListener {
public:
    void onStatusText(const os::String&) override {}
    void onFix(const app::GpsFix& fix) override {
        if (fix.has(app::GpsFix::FIX_POSITION)) ++fixes;
    }
    void onSatellites(const app::SatelliteInfo*, std::uint32_t) override {}
    std::uint64_t fixes = 0;
};

void BM_ComSource(benchmark::State& state) {
    const HourLog& log = hourLog();
    std::uint64_t fixes = 0;
    for (auto _ : state) {
        Pty pty;
        platform::setSerialPortMap(("COM1:=" + pty.name).c_str());
        os::testing::FakeApplication application;
        gps::GpsSourceHub hub(application);
        hub.addProvider(new gps::ComGpsSourceProvider(std::make_unique<BenchSettings>()));
        hub.attachSources();
        auto* source = static_cast<gps::ComGpsSource*>(hub.findSource(os::String(u"COM ports")));
        CountingListener listener;
        hub.addListener(&listener, os::String(), app::GpsSourceHub::kCompleteFixes, false);
        hub.connect(source);
        const bool found = findReceiver(pty, log, [&] {
            application.deliver();
            return source->scanner()->foundEvent().isSet() && listener.fixes > 0;
        });
        if (!found) {
            state.SkipWithError("the COM port source did not find the receiver");
            break;
        }
        application.deliver();
        listener.fixes = 0;

        const Clock::time_point start = Clock::now();
        std::thread writer([&] { pty.writeAll(log.hour + log.tail); });
        const Clock::time_point limit = start + std::chrono::minutes(2);
        while (listener.fixes < kHourSeconds && Clock::now() < limit) {
            application.deliver();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        writer.join();
        state.SetIterationTime(seconds);
        fixes = listener.fixes;
        hub.disconnect();
        hub.removeListener(&listener);
        hub.detachSources();
        platform::setSerialPortMap(nullptr);
    }
    if (fixes < kHourSeconds) state.SkipWithError("not every second of the hour arrived as a fix");
    state.counters["fixes"] = static_cast<double>(fixes);
}
BENCHMARK(BM_ComSource)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);

// A TCP port nobody listens on now.
int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

// gpsd in the foreground on one device, polling it without waiting for a
// client and never writing to it.
class Gpsd {
public:
    Gpsd(const std::string& device, int port) {
        const std::string portText = std::to_string(port);
        std::vector<std::string> args = {"gpsd", "-N", "-n", "-b", "-S", portText, device};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, "/usr/sbin/gpsd", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Gpsd() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// The position reports of one client: a TPV with a 2D or 3D fix for a time
// not counted before.
class GpsdClient {
public:
    bool open(int port) {
        const std::string portText = std::to_string(port);
        const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < limit) {
            if (gps_open("127.0.0.1", portText.c_str(), &data_) == 0) {
                open_ = true;
                gps_stream(&data_, WATCH_ENABLE | WATCH_JSON, nullptr);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    ~GpsdClient() {
        if (!open_) return;
        gps_stream(&data_, WATCH_DISABLE, nullptr);
        gps_close(&data_);
    }
    // Reads what has come within the wait.
    void poll(int microseconds) {
        while (gps_waiting(&data_, microseconds)) {
            if (gps_read(&data_, nullptr, 0) <= 0) return;
            if ((data_.set & MODE_SET) && data_.fix.mode >= MODE_2D && (data_.set & TIME_SET) &&
                (data_.fix.time.tv_sec != last_.tv_sec || data_.fix.time.tv_nsec != last_.tv_nsec)) {
                last_ = data_.fix.time;
                ++reports;
            }
            microseconds = 0;
        }
    }
    std::uint64_t reports = 0;

private:
    gps_data_t data_{};
    timespec last_{};
    bool open_ = false;
};

void BM_Gpsd(benchmark::State& state) {
    const HourLog& log = hourLog();
    std::uint64_t reports = 0;
    for (auto _ : state) {
        Pty pty;
        const int port = freePort();
        Gpsd gpsd(pty.name, port);
        GpsdClient client;
        if (!gpsd.started() || !client.open(port)) {
            state.SkipWithError("gpsd did not start (scripts/setup.sh installs gpsd)");
            break;
        }
        if (!findReceiver(pty, log, [&] {
                client.poll(1000);
                return client.reports > 0;
            })) {
            state.SkipWithError("gpsd did not find the receiver");
            break;
        }
        client.poll(100000);
        client.reports = 0;

        const Clock::time_point start = Clock::now();
        std::thread writer([&] { pty.writeAll(log.hour + log.tail); });
        const Clock::time_point limit = start + std::chrono::minutes(2);
        while (client.reports < kHourSeconds && Clock::now() < limit) client.poll(100000);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        writer.join();
        state.SetIterationTime(seconds);
        reports = client.reports;
    }
    if (reports < kHourSeconds) state.SkipWithError("gpsd did not report every second of the hour");
    state.counters["fixes"] = static_cast<double>(reports);
}
BENCHMARK(BM_Gpsd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);

// Prints the rates and the ratio from the median elapsed time of each
// benchmark.
class SerialRateReporter final : public RatioReporter {
public:
    SerialRateReporter() : RatioReporter(0) {}

    void printRates() const {
        std::printf("\n%.1f MB of NMEA, %u seconds at 1 Hz (medians of 3 runs)\n",
                    static_cast<double>(hourLog().hour.size()) / 1e6, kHourSeconds);
        const double ours = medianSeconds("BM_ComSource");
        const double reference = medianSeconds("BM_Gpsd");
        if (ours > 0) std::printf("%-28s %10.0f fixes/s\n", "our COM port source", kHourSeconds / ours);
        if (reference > 0) std::printf("%-28s %10.0f fixes/s\n", "gpsd", kHourSeconds / reference);
        if (ours > 0 && reference > 0)
            std::printf("%-28s %10.2fx (aim <= 1.0x)\n", "time, ours / gpsd", ours / reference);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    hourLog();
    SerialRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRates();
    benchmark::Shutdown();
    return 0;
}
